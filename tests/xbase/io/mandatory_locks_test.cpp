// The memory file system with mandatory byte-range locks, as Windows has them: the stand-in
// the engine's tests use to show what another program's locks keep from a reader or writer.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

class MandatoryMemoryLocks : public ::testing::Test {
  protected:
    void SetUp() override {
        fs_.enforceLocksOnData({std::chrono::milliseconds(100), std::chrono::milliseconds(1)});
        fs_.setContents("/t.fpt", "0123456789abcdef");
        holder_ = fs_.open("/t.fpt", OpenMode::ReadWrite);
        other_ = fs_.open("/t.fpt", OpenMode::ReadWrite);
    }
    MemoryFileSystem fs_;
    std::unique_ptr<File> holder_, other_;
    char buffer_[16] = {};
};

TEST_F(MandatoryMemoryLocks, ExclusiveBytesAreKeptFromOthersSharedOnesFromWritersOnly) {
    ASSERT_TRUE(holder_->tryLock(0, 1, true));
    ASSERT_TRUE(holder_->tryLock(8, 2, false));
    try {
        other_->readAt(0, buffer_, 4);
        FAIL() << "read bytes another file holds exclusively";
    } catch (const LockError& e) {
        EXPECT_NE(std::string(e.what()).find("/t.fpt: read failed at 0"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(other_->readAt(1, buffer_, 9), 9u);  // around the byte, and shared bytes
    EXPECT_THROW(other_->writeAt(9, "x", 1), LockError);
    other_->writeAt(10, "x", 1);
    holder_->writeAt(0, "AB", 2);  // the holder itself is not kept from anything
    EXPECT_EQ(holder_->readAt(0, buffer_, 2), 2u);
}

TEST_F(MandatoryMemoryLocks, AReaderWaitsForALockReleasedInTime) {
    ASSERT_TRUE(holder_->tryLock(0, 1, true));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holder_->unlock(0, 1);
    });
    EXPECT_EQ(other_->readAt(0, buffer_, 4), 4u);
    release.join();
}

}  // namespace
}  // namespace xbase
