/*
 * Tests IndexLock and the memo lock against FakeLockFile, which logs every lock and unlock call,
 * so each test can compare the exact ranges, strengths and order that reach the file. A Cdx lock
 * uses one byte, shared for reads and exclusive for writes. An Nsx lock takes two bytes in turn
 * and lets go of the first if the second is refused. Nested calls are counted so that only the
 * outermost one touches the file. A FileOverlay stands in for a transaction: releases are held
 * back until releaseLocks, and heldThroughout reports such a kept lock.
 */
#include "xbase/lock/index_lock.h"

#include <gtest/gtest.h>

#include "fake_lock_file.h"
#include "xbase/error.h"
#include "xbase/file_overlay.h"
#include "xbase/lock/lock_guards.h"

namespace xbase {
namespace {

using test::FakeLockFile;
using test::LockCall;

constexpr LockRange kFox{0x7FFFFFFE, 1};
constexpr LockRange kClipper{1'000'000'000, 1};

// A zero wait makes a refused lock throw LockError at once instead of retrying.
LockPolicy noWait() {
    LockPolicy p;
    p.wait = std::chrono::milliseconds(0);
    return p;
}

TEST(IndexLock, CdxReadIsSharedAndWriteExclusiveAtTheSameByte) {
    FakeLockFile file("RACNINDX.CDX");
    IndexLock lock(file, LockFamily::Cdx);
    lock.lockRead();
    lock.unlockRead();
    lock.lockWrite();
    lock.unlockWrite();
    // The fake logs every unlock as exclusive, so only the first lock call, the shared read,
    // differs in strength.
    const std::vector<LockCall> expected = {
        {true, kFox, false, true},
        {false, kFox, true, true},
        {true, kFox, true, true},
        {false, kFox, true, true},
    };
    EXPECT_EQ(file.calls, expected);
}

TEST(IndexLock, NsxLocksClipperByteThenFoxByte) {
    FakeLockFile file("RACNINDX.NSX");
    IndexLock lock(file, LockFamily::Nsx);
    lock.lockWrite();
    EXPECT_EQ(file.grantedLocks(), (std::vector<LockRange>{kClipper, kFox}));
    lock.unlockWrite();
    EXPECT_TRUE(file.held.empty());
}

TEST(IndexLock, NsxSecondByteHeldElsewhereTimesOutHoldingNothing) {
    FakeLockFile file("RACNINDX.NSX");
    file.otherHolder = {kFox};
    IndexLock lock(file, LockFamily::Nsx, noWait());
    // The kClipper byte was granted first, so an empty held list proves it was released before the
    // throw.
    EXPECT_THROW(lock.lockRead(), LockError);
    EXPECT_FALSE(lock.readLocked());
    EXPECT_TRUE(file.held.empty());
}

// Only a lock whose release a transaction held back has stayed on the file in between.
TEST(IndexLock, HeldThroughoutOnlyWhileATransactionKeepsTheLock) {
    FakeLockFile file("RACNINDX.NSX");
    IndexLock lock(file, LockFamily::Nsx);
    lock.lockWrite();
    lock.unlockWrite();
    lock.lockRead();
    EXPECT_FALSE(lock.heldThroughout());
    lock.unlockRead();
    {
        // While the overlay exists, unlocks are held back; the first lockWrite still finds nothing
        // kept, but the read after its unlock finds the byte never left the file.
        FileOverlay transaction(file, 1 << 20, {});
        lock.lockWrite();
        EXPECT_FALSE(lock.heldThroughout());
        lock.unlockWrite();
        lock.lockRead();
        EXPECT_TRUE(lock.heldThroughout());
        lock.unlockRead();
        // detach and then releaseLocks drop the ranges the overlay kept; after that, a new lock is
        // taken fresh and is not held throughout.
        transaction.detach();
        transaction.releaseLocks();
    }
    EXPECT_TRUE(file.held.empty());
    lock.lockWrite();
    EXPECT_FALSE(lock.heldThroughout());
    lock.unlockWrite();
}

// A read, then a write of the same index in one transaction: its end must let go of both.
TEST(IndexLock, ReadThenWriteInATransactionLeavesNothingHeldAfterIt) {
    FakeLockFile file("RACNINDX.CDX");
    IndexLock lock(file, LockFamily::Cdx);
    {
        FileOverlay transaction(file, 1 << 20, {});
        lock.lockRead();
        lock.unlockRead();
        lock.lockWrite();
        lock.unlockWrite();
        lock.lockRead();
        lock.unlockRead();
        // The read and write on the same byte were both kept, and releaseLocks must drop each of
        // them.
        transaction.detach();
        transaction.releaseLocks();
    }
    EXPECT_TRUE(file.held.empty());
}

TEST(IndexLock, NestedCallsTakeTheFileOnce) {
    FakeLockFile file;
    IndexLock lock(file, LockFamily::Cdx);
    lock.lockWrite();
    lock.lockRead();  // a seek during an update
    lock.lockWrite();
    // Only the outer lockWrite reaches the file; the inner read and write just count levels.
    EXPECT_EQ(file.calls.size(), 1u);
    lock.unlockWrite();
    lock.unlockRead();
    // One write level is still open, so the byte stays held until the last unlockWrite.
    EXPECT_TRUE(lock.writeLocked());
    EXPECT_EQ(file.held.size(), 1u);
    lock.unlockWrite();
    EXPECT_TRUE(file.held.empty());
    EXPECT_TRUE(file.faults.empty());
}

TEST(IndexLock, WriteUnderReadIsAnError) {
    FakeLockFile file;
    IndexLock lock(file, LockFamily::Cdx);
    lock.lockRead();
    // Upgrading from a read to a write throws and leaves the read lock as it was.
    EXPECT_THROW(lock.lockWrite(), Error);
    EXPECT_TRUE(lock.readLocked());
    EXPECT_FALSE(lock.writeLocked());
}

TEST(IndexLock, WaitsForAWriterToFinish) {
    FakeLockFile file;
    // The first two tryLock calls are refused and the third is granted, so three calls are logged.
    file.refuseNext = 2;
    LockPolicy policy;
    policy.retryEvery = std::chrono::milliseconds(1);
    IndexLock lock(file, LockFamily::Cdx, policy);
    lock.lockRead();
    EXPECT_TRUE(lock.readLocked());
    EXPECT_EQ(file.calls.size(), 3u);
}

TEST(IndexLock, GuardsReleaseOnException) {
    FakeLockFile file;
    IndexLock lock(file, LockFamily::Cdx);
    try {
        // Unwinding runs the guard's destructor, which releases the write lock.
        IndexWriteGuard guard(lock);
        throw Error(file.path(), "page damaged");
    } catch (const Error&) {
    }
    EXPECT_FALSE(lock.writeLocked());
    EXPECT_TRUE(file.held.empty());
}

TEST(MemoLock, LocksByteZeroExclusivelyAndTimesOut) {
    FakeLockFile memo("RACN.FPT");
    {
        MemoLockGuard guard(memo);
        EXPECT_EQ(memo.grantedLocks(), (std::vector<LockRange>{{0, 1}}));
        EXPECT_TRUE(memo.calls.front().exclusive);
    }
    EXPECT_TRUE(memo.held.empty());

    memo.otherHolder = {{0, 1}};
    try {
        // The refusal throws LockError carrying the memo file's path.
        lockMemoFile(memo, noWait());
        FAIL() << "no LockError";
    } catch (const LockError& e) {
        EXPECT_EQ(e.file(), "RACN.FPT");
    }
}

}  // namespace
}  // namespace xbase
