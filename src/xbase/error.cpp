/*
 * Builds the messages of the engine's errors. The file name is put in front when there is one,
 * CorruptionError adds the byte offset, and ExpressionError quotes the expression and keeps the
 * detail apart.
 */
#include "xbase/error.h"

namespace xbase {

namespace {
std::string withFile(const std::string& file, const std::string& what) {
    return file.empty() ? what : file + ": " + what;
}
}  // namespace

Error::Error(std::string file, const std::string& what)
    : std::runtime_error(withFile(file, what)), file_(std::move(file)) {}

// For example, file "t.dbf", offset 32 and "bad field" give "t.dbf: bad field (at byte 32)".
CorruptionError::CorruptionError(std::string file, std::uint64_t offset, const std::string& what)
    : Error(std::move(file), what + " (at byte " + std::to_string(offset) + ")"), offset_(offset) {}

ExpressionError::ExpressionError(const std::string& expression, const std::string& detail)
    : Error("", "expression '" + expression + "': " + detail),
      expression_(expression),
      detail_(detail) {}

}  // namespace xbase
