#pragma once
// A file system held in memory, for tests and the fuzz targets. It behaves like the native one
// where the engine can tell: case-blind finding, exclusive opens that fail against other
// openers, and byte-range locks that belong to each open File (two Files of one file conflict).
// Files live as long as the MemoryFileSystem or until removed; open Files keep their data
// alive after a remove. Safe to use from several threads.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xbase/file.h"
#include "xbase/io/busy_wait.h"

namespace xbase {

class MemoryFileSystem final : public FileSystem {
  public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override;
    std::optional<std::filesystem::path> find(const std::filesystem::path& path) override;
    void remove(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::vector<std::string> list(const std::filesystem::path& folder) override;
    void syncFolder(const std::filesystem::path& folder) override;

    // Makes byte-range locks mandatory for the files opened from now on, as they are on
    // Windows: a read of bytes another File holds exclusively, or a write of bytes another File
    // holds at all, waits per `wait` for their release, then throws LockError.
    void enforceLocksOnData(BusyWait wait);

    // Test access to whole files, by exact name. contents() throws xbase::Error when missing.
    void setContents(const std::filesystem::path& path, std::string bytes);
    std::string contents(const std::filesystem::path& path) const;
    bool exists(const std::filesystem::path& path) const;

    struct Node;

  private:
    std::optional<BusyWait> mandatoryWait() const;
    // REQUIRES: mutex_ is held.
    std::vector<std::string> namesIn(const std::filesystem::path& dir) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Node>> files_;
    std::optional<BusyWait> mandatory_;
};

}  // namespace xbase
