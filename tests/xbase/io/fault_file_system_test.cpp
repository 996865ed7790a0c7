/*
 * Tests a FaultFileSystem wrapped around a MemoryFileSystem. failWrite, shortWrite and crashAfter
 * each pick a numbered write that goes wrong, and each test reads the wrapped memory file to see
 * what actually reached it. writeCount counts each write attempted, including one that threw.
 */
#include "xbase/io/fault_file_system.h"

#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

class FaultFileSystemTest : public ::testing::Test {
  protected:
    // Writes "aaaa" at 0, "bbbb" at 4 and "cccc" at 8, the way the engine writes records.
    void writeThree() {
        auto f = faults.create("f", OpenMode::ReadWrite);
        f->writeAt(0, "aaaa", 4);
        f->writeAt(4, "bbbb", 4);
        f->writeAt(8, "cccc", 4);
    }
    MemoryFileSystem memory;
    FaultFileSystem faults{memory};
};

TEST_F(FaultFileSystemTest, FailsTheNthWriteOnly) {
    faults.failWrite(2);
    auto f = faults.create("f", OpenMode::ReadWrite);
    f->writeAt(0, "aaaa", 4);
    EXPECT_THROW(f->writeAt(4, "bbbb", 4), Error);
    f->writeAt(8, "cccc", 4);
    // The failed second write leaves bytes 4 to 7 unwritten. They read back as zeros because the
    // third write extended the file past them.
    EXPECT_EQ(memory.contents("f"), std::string("aaaa\0\0\0\0cccc", 12));
    EXPECT_EQ(faults.writeCount(), 3u);
}

TEST_F(FaultFileSystemTest, ShortWriteStoresHalfThenThrows) {
    faults.shortWrite(3);
    EXPECT_THROW(writeThree(), Error);
    // The third write stores only "cc", two of its four bytes, before it throws.
    EXPECT_EQ(memory.contents("f"), "aaaabbbbcc");
}

TEST_F(FaultFileSystemTest, CrashDropsEverythingAfterThePoint) {
    faults.crashAfter(1);
    // The writes after the first are dropped without an error, so writeThree does not throw here.
    writeThree();
    EXPECT_TRUE(faults.crashed());
    EXPECT_EQ(memory.contents("f"), "aaaa");
    // reset clears the crash, so the same three writes all land afterwards.
    faults.reset();
    writeThree();
    EXPECT_EQ(memory.contents("f"), "aaaabbbbcccc");
}

}  // namespace
}  // namespace xbase
