#pragma once
// The one door through which the engine touches storage. Tables, memo files, index files and
// full-text files read and write only through File; tests swap in an in-memory or
// fault-injecting FileSystem (io/) to simulate short writes, failed writes and crashes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xbase {

enum class OpenMode {
    ReadOnly,   // shared read
    ReadWrite,  // shared read/write ("deny none"); coordination only through byte-range locks
    Exclusive,  // read/write, no other opener (emulated on POSIX with a lock, see lock/)
};

class FileOverlay;

// An open file. Not thread-safe; one owner. Every failure throws xbase::Error naming the path.
//
// While a transaction holds the file (see file_overlay.h), reads and writes go to the
// transaction's view of it, sync() waits for the commit, and unlocks wait for the transaction's
// end, so that another program never sees a half-written change.
class File {
  public:
    virtual ~File() = default;

    const std::string& path() const { return path_; }

    // Reads up to n bytes at offset; returns the count read (short only at end of file).
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n);
    // Writes all n bytes at offset, extending the file when needed; throws on a short write.
    // A caller that knows the n bytes the file holds there now passes them as `was` (exactly
    // as stored, else null): a transaction then takes the original bytes from there instead of
    // reading them again.
    void writeAt(std::uint64_t offset, const void* data, std::size_t n, const void* was = nullptr);
    std::uint64_t size();
    void truncate(std::uint64_t size);
    // Makes written data durable (fdatasync or the test double's "sync point").
    void sync();

    // Byte-range locks on possibly virtual offsets (beyond end of file). They belong to this
    // open file, not to the process: two File objects of one process conflict, as on Windows.
    // tryLock never waits; it returns false when another holder conflicts.
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
    // Releases exactly a range taken before.
    void unlock(std::uint64_t offset, std::uint64_t length);
    // Whether a transaction holds back the release of exactly this range: it has stayed locked
    // on the file since it was taken, so nobody else can have taken it meanwhile.
    bool unlockHeldBack(std::uint64_t offset, std::uint64_t length) const;

    // Reads exactly n bytes or throws CorruptionError("unexpected end of file").
    void readExact(std::uint64_t offset, void* buffer, std::size_t n);

    // The transaction view attached to this file, or nullptr.
    FileOverlay* overlay() const { return overlay_; }

  protected:
    explicit File(std::string path) : path_(std::move(path)) {}

    // The storage itself, below any transaction view; same contracts as the calls above.
    virtual std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
    virtual void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) = 0;
    virtual std::uint64_t doSize() = 0;
    virtual void doTruncate(std::uint64_t size) = 0;
    virtual void doSync() = 0;
    virtual bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) = 0;
    virtual void doUnlock(std::uint64_t offset, std::uint64_t length) = 0;

  private:
    friend class FileOverlay;

    std::string path_;
    FileOverlay* overlay_ = nullptr;
};

// Opens and finds files. Names are matched without regard to case, as on the suite's file
// system; new files are created with the case the caller gives.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing file (found case-blind). Throws xbase::Error when missing.
    virtual std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) = 0;
    // Creates (or truncates) a file with exactly this name, opened read/write.
    virtual std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) = 0;
    // The existing path whose name matches case-blind, or nothing. An exact match wins.
    virtual std::optional<std::filesystem::path> find(const std::filesystem::path& path) = 0;
    virtual void remove(const std::filesystem::path& path) = 0;
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // The names of the entries of a folder (found case-blind); empty when it does not exist.
    virtual std::vector<std::string> list(const std::filesystem::path& folder) = 0;
    // Makes the folder's entries (created, renamed, removed names) durable; a no-op where the
    // storage has no such notion.
    virtual void syncFolder(const std::filesystem::path& folder) = 0;
    // Whether different files of this system may be synced from different threads at the same
    // time (each File still by one thread). Off unless a system says so.
    virtual bool syncsConcurrently() const { return false; }

    // The real file system of the machine.
    static FileSystem& native();
};

}  // namespace xbase
