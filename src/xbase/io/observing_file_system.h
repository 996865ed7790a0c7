#pragma once
// A FileSystem wrapper that tells a callback about every read, write (writeAt or truncate) and
// sync of the files it hands out, for tests of how much I/O the engine does. Everything else
// passes through unchanged. The wrapped FileSystem must outlive this one and every File it
// hands out; the callback is called on the thread doing the I/O.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "xbase/file.h"

namespace xbase {

struct FileEvent {
    enum class Kind { Read, Write, Sync };
    Kind kind;
    std::string path;
    std::size_t bytes = 0;  // asked for (reads) or given (writes); 0 for truncate and sync
};

class ObservingFileSystem final : public FileSystem {
  public:
    ObservingFileSystem(FileSystem& base, std::function<void(const FileEvent&)> observer);

    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override;
    std::optional<std::filesystem::path> find(const std::filesystem::path& path) override;
    void remove(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::vector<std::string> list(const std::filesystem::path& folder) override;
    void syncFolder(const std::filesystem::path& folder) override;

  private:
    FileSystem& base_;
    std::shared_ptr<std::function<void(const FileEvent&)>> observer_;
};

}  // namespace xbase
