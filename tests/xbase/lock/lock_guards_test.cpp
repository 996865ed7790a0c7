/*
 * Tests the lock guards over TableLocks with FakeLockFile. A guard releases only a lock it took
 * itself. A refused guard converts to false and unlocks nothing. Guards let go of their locks
 * while an exception unwinds. An explicit unlock is not repeated by the destructor.
 */
#include "xbase/lock/lock_guards.h"

#include <gtest/gtest.h>

#include "fake_lock_file.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using test::FakeLockFile;

TEST(LockGuards, RecordGuardLeavesAnEarlierLockInPlace) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Cdx, true, 65, 10);
    ASSERT_TRUE(locks.tryLockRecord(1));
    {
        // Record 1 is already locked, so owns() is true, yet scope end leaves it locked; record 2,
        // taken by its guard, is released.
        RecordLockGuard again(locks, 1);
        EXPECT_TRUE(again.owns());
        RecordLockGuard fresh(locks, 2);
        EXPECT_TRUE(fresh);
    }
    EXPECT_TRUE(locks.recordLocked(1));
    EXPECT_FALSE(locks.recordLocked(2));
}

TEST(LockGuards, RefusedRecordGuardOwnsNothing) {
    FakeLockFile file;
    // Another holder on the byte this test expects for record 3 makes the guard's lock refused.
    file.otherHolder = {{0x7FFFFFFE - 3, 1}};
    TableLocks locks(file, LockFamily::Cdx, true, 65, 10);
    RecordLockGuard guard(locks, 3);
    EXPECT_FALSE(guard);
    // Unlocking a refused guard must reach no file call, which an empty faults list confirms.
    guard.unlock();
    EXPECT_TRUE(file.faults.empty());
}

TEST(LockGuards, HeaderAndFileGuardsReleaseOnException) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Nsx, true, 65, 10);
    try {
        FileLockGuard table(locks);
        ASSERT_TRUE(table.owns());
        HeaderLockGuard header(locks);
        throw Error(file.path(), "write failed");
    } catch (const Error&) {
    }
    EXPECT_FALSE(locks.headerLocked());
    EXPECT_FALSE(locks.fileLocked());
    EXPECT_TRUE(file.held.empty());
    EXPECT_TRUE(file.faults.empty());
}

TEST(LockGuards, EarlyUnlockIsNotRepeated) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Cdx, true, 65, 10);
    {
        HeaderLockGuard header(locks);
        header.unlock();
        EXPECT_FALSE(locks.headerLocked());
        // This lock was taken after the guard's own unlock, so the guard's destructor must leave
        // it held.
        locks.lockHeader();  // somebody else's hold, which the guard must not release
    }
    EXPECT_TRUE(locks.headerLocked());
}

}  // namespace
}  // namespace xbase
