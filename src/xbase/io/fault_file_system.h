#pragma once
// A FileSystem wrapper that makes writes fail, for tests of what the engine leaves behind:
//  - failWrite(n): the n-th write from now (counting every writeAt and truncate of every file
//    opened through this wrapper, and every remove and rename, from 1) throws xbase::Error and
//    changes nothing;
//  - shortWrite(n): the n-th write stores only its first half, then throws;
//  - crashAfter(n): writes after the n-th are silently dropped, as if the machine stopped there;
//    the test then reopens the files through the wrapped FileSystem and checks them.
// Creating a file is not counted as a write.
// Reads, locks and opens pass through unchanged. The wrapped FileSystem must outlive this one
// and every File it hands out.

#include <cstdint>
#include <memory>

#include "xbase/file.h"

namespace xbase {

class FaultFileSystem final : public FileSystem {
  public:
    explicit FaultFileSystem(FileSystem& base);
    ~FaultFileSystem() override;

    void failWrite(std::uint64_t n);
    void shortWrite(std::uint64_t n);
    void crashAfter(std::uint64_t n);
    // Back to passing every write through; the count restarts.
    void reset();
    // Writes seen since the last arming or reset (dropped ones included).
    std::uint64_t writeCount() const;
    bool crashed() const;

    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override;
    std::optional<std::filesystem::path> find(const std::filesystem::path& path) override;
    void remove(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::vector<std::string> list(const std::filesystem::path& folder) override;
    void syncFolder(const std::filesystem::path& folder) override;

    struct State;

  private:
    FileSystem& base_;
    std::shared_ptr<State> state_;
};

}  // namespace xbase
