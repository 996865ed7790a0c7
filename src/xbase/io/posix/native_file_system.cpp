// The machine's file system: POSIX descriptors, positioned reads and writes, Linux
// open-file-description locks for byte ranges and flock() for the open modes. A file in
// exclusive use is read through a memory map (read_map.h) and knows its own length.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/io/case_blind.h"
#include "xbase/io/held_ranges.h"
#include "xbase/io/posix/read_map.h"

namespace xbase {

namespace {

std::string systemMessage(int err) {
    return std::generic_category().message(err);
}

// Exclusive use is emulated with flock(): an exclusive opener holds LOCK_EX, every other
// opener LOCK_SH, so each side fails at once while the other has the file open. flock()
// locks belong to the open file, so two opens inside one process exclude each other too.
void takeOpenLock(int fd, OpenMode mode, const std::string& path) {
    const int op = (mode == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, op) != 0) {
        if (errno == EINTR)
            continue;
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            throw Error(path, mode == OpenMode::Exclusive
                                  ? "cannot open exclusively: the file is in use by another user"
                                  : "cannot open: the file is in exclusive use by another user");
        }
        throw Error(path, "cannot lock the file: " + systemMessage(err));
    }
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

constexpr std::size_t kMappedReadMost = 16 * 1024;

class NativeFile final : public File {
  public:
    NativeFile(std::string path, int fd, OpenMode mode)
        : File(std::move(path)), fd_(fd), mode_(mode) {
        try {
            if (map_)
                size_ = statSize();
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
    ~NativeFile() override {
        map_.reset();
        ::close(fd_);
    }

    std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        // Small reads (records, index pages) are copies from the map; large runs are cheaper
        // through the system call, which needs no page table entries for what it reads.
        if (map_ && n <= kMappedReadMost) {
            // Nobody else changes a file in exclusive use: its length is the one kept here.
            if (offset >= size_)
                return 0;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
            if (map_->copy(fd_, offset, buffer, want, size_))
                return want;
        }
        auto* out = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, out + done, n - done, toOffset(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                throw Error(path(), "read failed: " + systemMessage(errno));
            }
            if (r == 0)
                break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }

    void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
        const auto* in = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(fd_, in + done, n - done, toOffset(offset + done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                throw Error(path(), "write failed: " + systemMessage(errno));
            }
            if (w == 0)
                throw Error(path(), "write failed: no bytes written");
            done += static_cast<std::size_t>(w);
        }
        if (map_)
            size_ = std::max(size_, offset + n);
    }

    std::uint64_t doSize() override { return map_ ? size_ : statSize(); }

    std::uint64_t statSize() {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            throw Error(path(), "cannot read the file size: " + systemMessage(errno));
        return static_cast<std::uint64_t>(st.st_size);
    }

    void doTruncate(std::uint64_t size) override {
        if (::ftruncate(fd_, toOffset(size)) != 0)
            throw Error(path(), "cannot set the file size: " + systemMessage(errno));
        size_ = size;
    }

    void doSync() override {
        if (::fdatasync(fd_) != 0)
            throw Error(path(), "cannot flush the file: " + systemMessage(errno));
    }

    // Open-file-description locks merge overlapping ranges of one open file; held_ keeps
    // every range apart, so one caller's unlock never frees bytes another range still holds.
    bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
        if (exclusive && mode_ == OpenMode::ReadOnly)
            throw Error(path(), "an exclusive lock needs the file opened for writing");
        checkRange(offset, length);
        std::vector<HeldRanges::Call> done;
        for (const auto& call : held_.lockCalls(offset, length, exclusive)) {
            if (!apply(call)) {
                for (const auto& made : done)
                    setLock(made.offset, made.length, F_UNLCK);
                return false;
            }
            done.push_back(call);
        }
        held_.add(offset, length, exclusive);
        return true;
    }

    void doUnlock(std::uint64_t offset, std::uint64_t length) override {
        checkRange(offset, length);
        for (const auto& call : held_.unlockCalls(offset, length))
            apply(call);
    }

  private:
    off_t toOffset(std::uint64_t offset) const {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            throw Error(path(), "offset " + std::to_string(offset) + " is out of range");
        return static_cast<off_t>(offset);
    }

    void checkRange(std::uint64_t offset, std::uint64_t length) const {
        if (length == 0 || offset + length < offset ||
            offset + length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            throw Error(path(), "lock range " + std::to_string(offset) + "+" +
                                    std::to_string(length) + " is out of range");
        }
    }

    bool apply(const HeldRanges::Call& call) {
        const short type = call.kind == HeldRanges::Kind::Exclusive ? F_WRLCK
                           : call.kind == HeldRanges::Kind::Shared  ? F_RDLCK
                                                                    : F_UNLCK;
        return setLock(call.offset, call.length, type);
    }

    bool setLock(std::uint64_t offset, std::uint64_t length, short type) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
            if (errno == EINTR)
                continue;
            if (type != F_UNLCK && (errno == EAGAIN || errno == EACCES))
                return false;
            throw Error(path(), "lock call failed at " + std::to_string(offset) + ": " +
                                    systemMessage(errno));
        }
        return true;
    }

    int fd_;
    OpenMode mode_;
    HeldRanges held_;
    // Exclusive use only: the map that small reads go through, and the file's length as the
    // writes and truncations made here left it.
    std::unique_ptr<ReadMap> map_ =
        mode_ == OpenMode::Exclusive ? std::make_unique<ReadMap>() : nullptr;
    std::uint64_t size_ = 0;
};

class NativeFileSystem final : public FileSystem {
  public:
    // Where a file to be written under `path` goes: an existing file whose name matches
    // case-blind is reused; otherwise the new name, with the case given, inside the existing
    // folder that matches the path's folder case-blind.
    std::filesystem::path placeFor(const std::filesystem::path& path) {
        if (auto existing = find(path))
            return *existing;
        if (path.has_parent_path()) {
            if (auto folder = find(path.parent_path()))
                return *folder / path.filename();
        }
        return path;
    }

    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
        const auto found = find(path);
        if (!found)
            throw Error(path.string(), "file not found");
        const std::string name = found->string();
        const int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        const int fd = ::open(name.c_str(), flags);
        if (fd < 0)
            throw Error(name, "cannot open: " + systemMessage(errno));
        takeOpenLock(fd, mode, name);
        return std::make_unique<NativeFile>(name, fd, mode);
    }

    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override {
        const std::string name = placeFor(path).string();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw Error(name, "cannot create: " + systemMessage(errno));
        // Only a file nobody else has open may be emptied: lock it exclusively first, then
        // step down to the shared lock of the requested mode.
        takeOpenLock(fd, OpenMode::Exclusive, name);
        auto file = std::make_unique<NativeFile>(name, fd, mode);
        file->truncate(0);
        if (mode != OpenMode::Exclusive && ::flock(fd, LOCK_SH | LOCK_NB) != 0)
            throw Error(name, "cannot lock the file: " + systemMessage(errno));
        return file;
    }

    std::optional<std::filesystem::path> find(const std::filesystem::path& path) override {
        NameLookup lookup;
        lookup.exists = [](const std::filesystem::path& p) {
            std::error_code ec;
            return std::filesystem::exists(p, ec);
        };
        lookup.list = [](const std::filesystem::path& dir) { return namesIn(dir); };
        return resolveCaseBlind(path, lookup);
    }

    std::vector<std::string> list(const std::filesystem::path& folder) override {
        const auto found = find(folder);
        return found ? namesIn(*found) : std::vector<std::string>{};
    }

    void syncFolder(const std::filesystem::path& folder) override {
        const auto found = find(folder.empty() ? std::filesystem::path(".") : folder);
        const std::string name = found ? found->string() : folder.string();
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw Error(name, "cannot open the folder: " + systemMessage(errno));
        const int rc = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            throw Error(name, "cannot flush the folder: " + systemMessage(err));
    }

    // Each fdatasync works on its own descriptor; the kernel flushes them side by side.
    bool syncsConcurrently() const override { return true; }

    void remove(const std::filesystem::path& path) override {
        std::error_code ec;
        if (!std::filesystem::remove(find(path).value_or(path), ec) || ec)
            throw Error(path.string(), "cannot remove: " + (ec ? ec.message() : "not found"));
    }

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        std::error_code ec;
        std::filesystem::rename(find(from).value_or(from), placeFor(to), ec);
        if (ec)
            throw Error(from.string(), "cannot rename to " + to.string() + ": " + ec.message());
    }
};

}  // namespace

FileSystem& FileSystem::native() {
    static NativeFileSystem instance;
    return instance;
}

}  // namespace xbase
