#pragma once
// One open file of the Windows file system: a synchronous handle read and written at explicit
// offsets, with byte-range locks taken through LockFileEx.
//
// Byte-range locks are mandatory on Windows: bytes another handle holds locked cannot be read
// or written through this one. The engine's locks lie beyond the data (lock/lock_scheme.h),
// except the few that guard a header for a moment (the memo file's byte 0, the full-text
// index's header); a read or write that meets one waits for its release for a short bounded
// time (io/busy_wait.h), then throws LockError.

#include <windows.h>

#include <memory>
#include <string>

#include "xbase/file.h"
#include "xbase/io/busy_wait.h"
#include "xbase/io/lock_segments.h"

namespace xbase {

class WindowsFile final : public File, private LockSegments::System {
  public:
    // Takes ownership of `handle`; `path` is the caller's name of the file, in UTF-8.
    WindowsFile(std::string path, HANDLE handle, OpenMode mode);
    ~WindowsFile() override;

    // How long a read or write waits for bytes another handle holds locked.
    static constexpr BusyWait kLockedBytesWait{std::chrono::milliseconds(3000),
                                               std::chrono::milliseconds(5)};

  protected:
    std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;
    void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) override;
    std::uint64_t doSize() override;
    void doTruncate(std::uint64_t size) override;
    void doSync() override;
    bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override;
    void doUnlock(std::uint64_t offset, std::uint64_t length) override;

  private:
    bool lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override;
    void unlock(std::uint64_t offset, std::uint64_t length) override;
    void checkRange(std::uint64_t offset, std::uint64_t length) const;

    HANDLE handle_;
    OpenMode mode_;
    // What the callers hold, and the system locks that give every byte the strongest of it.
    LockSegments segments_;
};

}  // namespace xbase
