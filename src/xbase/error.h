#pragma once
// Errors of the storage engine. Every failure the engine reports is an xbase::Error (or a class
// derived from it) whose message names the file and what went wrong, so a caller at the
// boundary of one user action can show it as it stands.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace xbase {

class Error : public std::runtime_error {
  public:
    // `file` may be empty when no file is involved (an expression, a value).
    Error(std::string file, const std::string& what);

    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// Damaged bytes in a file: the message names the file and the byte offset of the damage.
class CorruptionError : public Error {
  public:
    CorruptionError(std::string file, std::uint64_t offset, const std::string& what);

    std::uint64_t offset() const { return offset_; }

  private:
    std::uint64_t offset_;
};

// A lock that could not be obtained within its wait policy.
class LockError : public Error {
  public:
    using Error::Error;
};

// A key, filter or index expression that does not compile or cannot be evaluated.
// Filters report "Invalid Query Expression" to callers; the detail stays in detail().
class ExpressionError : public Error {
  public:
    ExpressionError(const std::string& expression, const std::string& detail);

    const std::string& expression() const { return expression_; }
    const std::string& detail() const { return detail_; }

  private:
    std::string expression_;
    std::string detail_;
};

}  // namespace xbase
