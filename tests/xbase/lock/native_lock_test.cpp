// Two open files of one table on the real file system, as two programs sharing the books.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/file_overlay.h"
#include "xbase/io/process.h"
#include "xbase/lock/index_lock.h"
#include "xbase/lock/table_locks.h"

namespace xbase {
namespace {

class NativeLocks : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(KVO_BINARY_DIR) / "test-tmp" /
               ("native-locks-" + std::to_string(process::id()));
        std::filesystem::create_directories(dir_);
        FileSystem::native().create(dir_ / "RACN.DBF", OpenMode::ReadWrite);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::unique_ptr<File> open() {
        return FileSystem::native().open(dir_ / "RACN.DBF", OpenMode::ReadWrite);
    }

    static LockPolicy quick() {
        LockPolicy p;
        p.wait = std::chrono::milliseconds(20);
        p.retryEvery = std::chrono::milliseconds(2);
        return p;
    }

    std::filesystem::path dir_;
};

TEST_F(NativeLocks, RecordHeaderAndTableLocksConflictBetweenOpenFiles) {
    auto first = open();
    auto second = open();
    TableLocks a(*first, LockFamily::Cdx, true, 97, 20, quick());
    TableLocks b(*second, LockFamily::Cdx, true, 97, 20, quick());

    ASSERT_TRUE(a.tryLockRecord(7));
    EXPECT_FALSE(b.tryLockRecord(7));
    EXPECT_TRUE(b.tryLockRecord(8));
    EXPECT_FALSE(b.tryLockFile());  // record 7 lies in the table range
    a.unlockRecord(7);
    EXPECT_TRUE(b.tryLockRecord(7));
    b.unlockAllRecords();

    a.lockHeader();
    EXPECT_THROW(b.lockHeader(), LockError);
    a.unlockHeader();
    b.lockHeader();
    b.unlockHeader();
}

// A program that knows only one variant still collides with our lock taken in both.
TEST_F(NativeLocks, EitherVariantSeesABothVariantsLock) {
    auto ours = open();
    auto structural = open();
    auto plain = open();
    TableLocks both(*ours, LockFamily::Cdx, false, 97, 20, quick());
    LockPolicy single = quick();
    single.foxVariants = FoxVariants::ByHeaderFlag;
    TableLocks withFlag(*structural, LockFamily::Cdx, true, 97, 20, single);
    TableLocks withoutFlag(*plain, LockFamily::Cdx, false, 97, 20, single);

    ASSERT_TRUE(both.tryLockRecord(3));
    EXPECT_FALSE(withFlag.tryLockRecord(3));
    EXPECT_FALSE(withoutFlag.tryLockRecord(3));
    both.unlockRecord(3);
    ASSERT_TRUE(withoutFlag.tryLockRecord(3));
    EXPECT_FALSE(both.tryLockRecord(3));
}

// Under the table lock an NSX table's header is appended to with one byte already covered;
// releasing the header must not open a hole in the table lock.
TEST_F(NativeLocks, HeaderUnderTableLockLeavesTheTableLockWhole) {
    auto first = open();
    auto second = open();
    TableLocks a(*first, LockFamily::Nsx, true, 97, 20, quick());
    TableLocks b(*second, LockFamily::Nsx, true, 97, 20, quick());
    ASSERT_TRUE(a.tryLockFile());
    a.lockHeader();
    a.unlockHeader();
    LockPolicy plainOnly = quick();
    plainOnly.foxVariants = FoxVariants::ByHeaderFlag;
    plainOnly.nsxSchemes = NsxSchemes::Fox;
    auto third = open();
    TableLocks foxPlain(*third, LockFamily::Nsx, false, 97, 20, plainOnly);
    EXPECT_THROW(foxPlain.lockHeader(), LockError);  // its header byte lies in our table range
    EXPECT_FALSE(b.tryLockRecord(1));
    a.unlockFile();
    EXPECT_TRUE(b.tryLockRecord(1));
}

TEST_F(NativeLocks, IndexReadersShareAndWritersExclude) {
    auto first = open();
    auto second = open();
    IndexLock a(*first, LockFamily::Nsx, quick());
    IndexLock b(*second, LockFamily::Nsx, quick());
    a.lockRead();
    b.lockRead();
    EXPECT_THROW(b.lockWrite(), Error);  // b holds a read lock: no upgrade
    b.unlockRead();
    EXPECT_THROW(b.lockWrite(), LockError);
    a.unlockRead();
    b.lockWrite();
    EXPECT_THROW(a.lockRead(), LockError);
}

// One open file taking overlapping ranges (a shared index read under its own write lock, a
// record byte inside a held table range): each range stays held, whole and as strong as it was
// taken, until it is released itself.
// An index read, then a write in one transaction: once it ends another program may write.
TEST_F(NativeLocks, TransactionThatReadThenWroteAnIndexLetsOthersWriteAfterIt) {
    auto mine = open();
    auto theirs = open();
    IndexLock a(*mine, LockFamily::Nsx, quick());
    IndexLock b(*theirs, LockFamily::Nsx, quick());
    {
        FileOverlay transaction(*mine, 1 << 20, {});
        a.lockRead();
        a.unlockRead();
        a.lockWrite();
        a.unlockWrite();
        EXPECT_THROW(b.lockRead(), LockError);
        transaction.detach();
        transaction.releaseLocks();
    }
    b.lockWrite();
    b.unlockWrite();
}

TEST_F(NativeLocks, OverlappingRangesOfOneFileKeepEachOther) {
    auto ours = open();
    auto other = open();
    // Two exclusive ranges sharing bytes 105..109; the first released.
    ASSERT_TRUE(ours->tryLock(100, 10, true));
    ASSERT_TRUE(ours->tryLock(105, 10, true));
    ours->unlock(100, 10);
    EXPECT_FALSE(other->tryLock(107, 1, false));
    EXPECT_FALSE(other->tryLock(112, 1, false));
    ASSERT_TRUE(other->tryLock(101, 1, true));
    other->unlock(101, 1);
    ours->unlock(105, 10);
    ASSERT_TRUE(other->tryLock(107, 1, true));
    other->unlock(107, 1);

    // A shared range taken over exclusive bytes leaves them exclusive, before and after it goes.
    ASSERT_TRUE(ours->tryLock(200, 1, true));
    ASSERT_TRUE(ours->tryLock(200, 1, false));
    EXPECT_FALSE(other->tryLock(200, 1, false));
    ours->unlock(200, 1);
    EXPECT_FALSE(other->tryLock(200, 1, false));
    ours->unlock(200, 1);
    ASSERT_TRUE(other->tryLock(200, 1, true));
    other->unlock(200, 1);

    // An exclusive byte inside a shared range: released, the byte is shared again, not free.
    ASSERT_TRUE(ours->tryLock(300, 10, false));
    ASSERT_TRUE(ours->tryLock(305, 1, true));
    EXPECT_FALSE(other->tryLock(305, 1, false));
    ours->unlock(305, 1);
    EXPECT_FALSE(other->tryLock(305, 1, true));
    ASSERT_TRUE(other->tryLock(305, 1, false));
    other->unlock(305, 1);

    // A shared range around held bytes that cannot be taken whole leaves nothing behind.
    ASSERT_TRUE(other->tryLock(312, 1, true));
    EXPECT_FALSE(ours->tryLock(295, 20, false));
    ASSERT_TRUE(other->tryLock(296, 1, true));
    other->unlock(296, 1);
    other->unlock(312, 1);
    ours->unlock(300, 10);
    ASSERT_TRUE(other->tryLock(295, 20, true));
}

}  // namespace
}  // namespace xbase
