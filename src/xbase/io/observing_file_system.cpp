/*
 * Wraps each File that the base hands out in an ObservedFile, which reports reads, writes,
 * truncates and syncs to one shared callback and then forwards the call. Size and lock calls, and
 * every FileSystem call other than open and create, pass straight to the base. The callback sits
 * behind a shared_ptr held by each ObservedFile, so Files stay able to report after the
 * ObservingFileSystem is destroyed. Each event is told before the base call, so a call that then
 * fails is still reported.
 */
#include "xbase/io/observing_file_system.h"

namespace xbase {

namespace {

using Observer = std::function<void(const FileEvent&)>;

class ObservedFile final : public File {
  public:
    ObservedFile(std::unique_ptr<File> base, std::shared_ptr<Observer> observer)
        : File(base->path()), base_(std::move(base)), observer_(std::move(observer)) {}

    std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        // Reports the count asked for, not the count the base returns.
        tell(FileEvent::Kind::Read, n);
        // Goes through the base's public readAt, not its do-method, so whatever the File base
        // class does around a read still happens.
        return base_->readAt(offset, buffer, n);
    }
    void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
        tell(FileEvent::Kind::Write, n);
        base_->writeAt(offset, data, n);
    }
    std::uint64_t doSize() override { return base_->size(); }
    void doTruncate(std::uint64_t size) override {
        // A truncate is reported as a write of 0 bytes.
        tell(FileEvent::Kind::Write, 0);
        base_->truncate(size);
    }
    void doSync() override {
        tell(FileEvent::Kind::Sync, 0);
        base_->sync();
    }
    bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
        return base_->tryLock(offset, length, exclusive);
    }
    void doUnlock(std::uint64_t offset, std::uint64_t length) override {
        base_->unlock(offset, length);
    }

  private:
    void tell(FileEvent::Kind kind, std::size_t bytes) {
        // An empty callback is skipped, so no event is built.
        if (*observer_)
            (*observer_)(FileEvent{kind, path(), bytes});
    }

    std::unique_ptr<File> base_;
    std::shared_ptr<Observer> observer_;
};

}  // namespace

ObservingFileSystem::ObservingFileSystem(FileSystem& base, Observer observer)
    : base_(base), observer_(std::make_shared<Observer>(std::move(observer))) {}

std::unique_ptr<File> ObservingFileSystem::open(const std::filesystem::path& path, OpenMode mode) {
    return std::make_unique<ObservedFile>(base_.open(path, mode), observer_);
}

std::unique_ptr<File> ObservingFileSystem::create(const std::filesystem::path& path,
                                                  OpenMode mode) {
    return std::make_unique<ObservedFile>(base_.create(path, mode), observer_);
}

std::optional<std::filesystem::path> ObservingFileSystem::find(const std::filesystem::path& path) {
    return base_.find(path);
}

void ObservingFileSystem::remove(const std::filesystem::path& path) {
    base_.remove(path);
}

void ObservingFileSystem::rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    base_.rename(from, to);
}

std::vector<std::string> ObservingFileSystem::list(const std::filesystem::path& folder) {
    return base_.list(folder);
}

void ObservingFileSystem::syncFolder(const std::filesystem::path& folder) {
    base_.syncFolder(folder);
}

}  // namespace xbase
