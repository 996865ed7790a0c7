/*
 * Implements File on a Windows handle. Reads and writes pass their offset in an OVERLAPPED and are
 * split into chunks of at most kMostPerCall. While another handle holds the bytes locked, they
 * retry under kLockedBytesWait. Byte-range locking goes through segments_, which calls back into
 * the private lock and unlock overrides to take and drop LockFileEx locks; doTryLock and doUnlock
 * only check the request before handing it on. System failures become Error with the systemMessage
 * text, and lock timeouts become LockError.
 */
#include "xbase/io/windows/native_file.h"

#include <algorithm>
#include <limits>

#include "xbase/error.h"
#include "xbase/io/windows/system_path.h"

namespace xbase {

namespace {

// One ReadFile or WriteFile moves at most this much: its count is 32 bits.
constexpr std::size_t kMostPerCall = 1u << 30;

// The 64-bit offset is split into the two 32-bit halves OVERLAPPED holds; for example, 0x100000010
// gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

std::string lockedBytes(const char* what, std::uint64_t offset) {
    return std::string(what) + " failed at " + std::to_string(offset) +
           ": the bytes are locked by another user";
}

}  // namespace

// segments_ is built last and gets this object as its System, so the lock requests it makes come
// back to lock and unlock below.
WindowsFile::WindowsFile(std::string path, HANDLE handle, OpenMode mode)
    : File(std::move(path)), handle_(handle), mode_(mode), segments_(*this, this->path()) {}

WindowsFile::~WindowsFile() {
    ::CloseHandle(handle_);
}

std::size_t WindowsFile::doReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // Each pass asks for the rest or kMostPerCall, whichever is less; 3 GiB is read in three 1
        // GiB passes when each pass is served in full.
        const DWORD want = static_cast<DWORD>(std::min(n - done, kMostPerCall));
        DWORD got = 0;
        DWORD error = ERROR_SUCCESS;
        // The lambda stops the wait on success or on any error other than ERROR_LOCK_VIOLATION, so
        // only a lock violation is retried; a false result is taken as the wait running out.
        const bool read = retryWhileBusy(kLockedBytesWait, [&] {
            OVERLAPPED o = at(offset + done);
            if (::ReadFile(handle_, out + done, want, &got, &o)) {
                error = ERROR_SUCCESS;
                return true;
            }
            error = ::GetLastError();
            return error != ERROR_LOCK_VIOLATION;
        });
        if (!read)
            throw LockError(path(), lockedBytes("read", offset + done));
        // Reading at or past the end fails with ERROR_HANDLE_EOF; this ends the read short, and
        // the caller learns the count from the return value.
        if (error == ERROR_HANDLE_EOF)
            break;
        if (error != ERROR_SUCCESS)
            throw Error(path(), "read failed: " + systemMessage(error));
        // A zero count also ends the read; otherwise the loop would never advance.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void WindowsFile::doWriteAt(std::uint64_t offset, const void* data, std::size_t n) {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const DWORD want = static_cast<DWORD>(std::min(n - done, kMostPerCall));
        DWORD put = 0;
        DWORD error = ERROR_SUCCESS;
        const bool written = retryWhileBusy(kLockedBytesWait, [&] {
            OVERLAPPED o = at(offset + done);
            if (::WriteFile(handle_, in + done, want, &put, &o)) {
                error = ERROR_SUCCESS;
                return true;
            }
            error = ::GetLastError();
            return error != ERROR_LOCK_VIOLATION;
        });
        if (!written)
            throw LockError(path(), lockedBytes("write", offset + done));
        if (error != ERROR_SUCCESS)
            throw Error(path(), "write failed: " + systemMessage(error));
        // A write that moves nothing is an error rather than an endless loop.
        if (put == 0)
            throw Error(path(), "write failed: no bytes written");
        done += put;
    }
}

std::uint64_t WindowsFile::doSize() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size))
        throw Error(path(), "cannot read the file size: " + systemMessage(::GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

void WindowsFile::doTruncate(std::uint64_t size) {
    // The size must fit the signed LONGLONG that FILE_END_OF_FILE_INFO holds.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
        throw Error(path(), "size " + std::to_string(size) + " is out of range");
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
        throw Error(path(), "cannot set the file size: " + systemMessage(::GetLastError()));
}

void WindowsFile::doSync() {
    if (!::FlushFileBuffers(handle_))
        throw Error(path(), "cannot flush the file: " + systemMessage(::GetLastError()));
}

void WindowsFile::checkRange(std::uint64_t offset, std::uint64_t length) const {
    // The same bounds as on POSIX, where offsets are signed 64-bit numbers.
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Rejects empty ranges, ends that wrap past 2^64 (offset 2^64-1 with length 2 sums to 1, below
    // the offset), and ends beyond the largest signed 64-bit value.
    if (length == 0 || offset + length < offset || offset + length > kMost) {
        throw Error(path(), "lock range " + std::to_string(offset) + "+" + std::to_string(length) +
                                " is out of range");
    }
}

bool WindowsFile::doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    // An exclusive lock on a read-only open is refused before the range is checked.
    if (exclusive && mode_ == OpenMode::ReadOnly)
        throw Error(path(), "an exclusive lock needs the file opened for writing");
    checkRange(offset, length);
    return segments_.tryLock(offset, length, exclusive);
}

void WindowsFile::doUnlock(std::uint64_t offset, std::uint64_t length) {
    checkRange(offset, length);
    segments_.unlock(offset, length);
}

bool WindowsFile::lock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    OVERLAPPED o = at(offset);
    // LOCKFILE_FAIL_IMMEDIATELY makes a held range return ERROR_LOCK_VIOLATION, reported as false,
    // instead of blocking. The length goes as two 32-bit halves, so 2^32+5 gives low 5 and high 1.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(handle_, flags, 0, static_cast<DWORD>(length),
                     static_cast<DWORD>(length >> 32), &o))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION)
        return false;
    throw Error(path(),
                "lock call failed at " + std::to_string(offset) + ": " + systemMessage(error));
}

void WindowsFile::unlock(std::uint64_t offset, std::uint64_t length) {
    OVERLAPPED o = at(offset);
    if (!::UnlockFileEx(handle_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                        &o)) {
        throw Error(path(), "lock call failed at " + std::to_string(offset) + ": " +
                                systemMessage(::GetLastError()));
    }
}

}  // namespace xbase
