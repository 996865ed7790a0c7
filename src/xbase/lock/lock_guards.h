#pragma once
// Scoped holders of the table, memo and index locks: the lock goes when the guard goes, also
// when an exception leaves the scope. Destructors never throw; call unlock() to release early
// and see a release failure. Guards are neither copied nor moved.

#include <cstdint>

#include "xbase/file.h"
#include "xbase/lock/index_lock.h"
#include "xbase/lock/lock_policy.h"
#include "xbase/lock/table_locks.h"

namespace xbase {

// Holds the header/append lock; the constructor waits per policy and throws LockError.
class HeaderLockGuard {
  public:
    explicit HeaderLockGuard(TableLocks& locks) : locks_(&locks) { locks.lockHeader(); }
    ~HeaderLockGuard();
    HeaderLockGuard(const HeaderLockGuard&) = delete;
    HeaderLockGuard& operator=(const HeaderLockGuard&) = delete;
    void unlock();

  private:
    TableLocks* locks_;
};

// Tries a record lock once. owns() tells whether the record is locked; a record that was
// already locked before the guard stays locked after it.
class RecordLockGuard {
  public:
    RecordLockGuard(TableLocks& locks, std::uint32_t recno);
    ~RecordLockGuard();
    RecordLockGuard(const RecordLockGuard&) = delete;
    RecordLockGuard& operator=(const RecordLockGuard&) = delete;

    bool owns() const { return locked_; }
    explicit operator bool() const { return locked_; }
    void unlock();

  private:
    TableLocks* locks_;
    std::uint32_t recno_;
    bool locked_ = false;
    bool release_ = false;  // false when the lock was there before the guard
};

// Tries the whole-table lock once; like RecordLockGuard otherwise.
class FileLockGuard {
  public:
    explicit FileLockGuard(TableLocks& locks);
    ~FileLockGuard();
    FileLockGuard(const FileLockGuard&) = delete;
    FileLockGuard& operator=(const FileLockGuard&) = delete;

    bool owns() const { return locked_; }
    explicit operator bool() const { return locked_; }
    void unlock();

  private:
    TableLocks* locks_;
    bool locked_ = false;
    bool release_ = false;
};

// Holds the memo file lock; the constructor waits per policy and throws LockError.
class MemoLockGuard {
  public:
    explicit MemoLockGuard(File& memo, LockPolicy policy = {});
    ~MemoLockGuard();
    MemoLockGuard(const MemoLockGuard&) = delete;
    MemoLockGuard& operator=(const MemoLockGuard&) = delete;
    void unlock();

  private:
    File* memo_;
};

// Hold an index read or write lock; the constructors wait per policy and throw LockError.
class IndexReadGuard {
  public:
    explicit IndexReadGuard(IndexLock& lock) : lock_(&lock) { lock.lockRead(); }
    ~IndexReadGuard();
    IndexReadGuard(const IndexReadGuard&) = delete;
    IndexReadGuard& operator=(const IndexReadGuard&) = delete;
    void unlock();

  private:
    IndexLock* lock_;
};

class IndexWriteGuard {
  public:
    explicit IndexWriteGuard(IndexLock& lock) : lock_(&lock) { lock.lockWrite(); }
    ~IndexWriteGuard();
    IndexWriteGuard(const IndexWriteGuard&) = delete;
    IndexWriteGuard& operator=(const IndexWriteGuard&) = delete;
    void unlock();

  private:
    IndexLock* lock_;
};

}  // namespace xbase
