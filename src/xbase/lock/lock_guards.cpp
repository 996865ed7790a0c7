/*
 * Guards that take a lock in the constructor and give it back in unlock(). The destructor runs
 * unlock() through quietly, so a release error is swallowed there. Header, memo and index guards
 * clear their pointer with std::exchange, so the release runs at most once. Record and table
 * guards also remember whether the lock existed before them and release only one they added.
 */
#include "xbase/lock/lock_guards.h"

#include <utility>

namespace xbase {

namespace {

// Runs a release from a destructor: an error there has nowhere to go.
template <typename F>
void quietly(F&& release) noexcept {
    try {
        std::forward<F>(release)();
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
}

}  // namespace

HeaderLockGuard::~HeaderLockGuard() {
    quietly([this] { unlock(); });
}

void HeaderLockGuard::unlock() {
    if (TableLocks* locks = std::exchange(locks_, nullptr))
        locks->unlockHeader();
}

RecordLockGuard::RecordLockGuard(TableLocks& locks, std::uint32_t recno)
    : locks_(&locks), recno_(recno) {
    // Read before tryLockRecord. Reading it afterwards would always find the record locked, and
    // the guard would never release it.
    release_ = !locks.recordLocked(recno);
    locked_ = locks.tryLockRecord(recno);
}

RecordLockGuard::~RecordLockGuard() {
    quietly([this] { unlock(); });
}

void RecordLockGuard::unlock() {
    // locked_ is cleared before the release call, so a throwing unlockRecord still leaves the
    // guard not owning, and a second unlock() does nothing.
    const bool release = locked_ && release_;
    locked_ = false;
    if (release)
        locks_->unlockRecord(recno_);
}

FileLockGuard::FileLockGuard(TableLocks& locks) : locks_(&locks) {
    // Same order as in RecordLockGuard: an earlier table lock stays after the guard.
    release_ = !locks.fileLocked();
    locked_ = locks.tryLockFile();
}

FileLockGuard::~FileLockGuard() {
    quietly([this] { unlock(); });
}

void FileLockGuard::unlock() {
    const bool release = locked_ && release_;
    locked_ = false;
    if (release)
        locks_->unlockFile();
}

MemoLockGuard::MemoLockGuard(File& memo, LockPolicy policy) : memo_(&memo) {
    lockMemoFile(memo, policy);
}

MemoLockGuard::~MemoLockGuard() {
    quietly([this] { unlock(); });
}

void MemoLockGuard::unlock() {
    if (File* memo = std::exchange(memo_, nullptr))
        unlockMemoFile(*memo);
}

IndexReadGuard::~IndexReadGuard() {
    quietly([this] { unlock(); });
}

void IndexReadGuard::unlock() {
    if (IndexLock* lock = std::exchange(lock_, nullptr))
        lock->unlockRead();
}

IndexWriteGuard::~IndexWriteGuard() {
    quietly([this] { unlock(); });
}

void IndexWriteGuard::unlock() {
    if (IndexLock* lock = std::exchange(lock_, nullptr))
        lock->unlockWrite();
}

}  // namespace xbase
