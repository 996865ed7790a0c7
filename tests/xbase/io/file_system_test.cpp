// The contract every FileSystem keeps, run against the native one and the in-memory one.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "temp_dir.h"
#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

// Each fixture supplies one file system and a folder to work in. Every contract test sees only
// this interface, so the native and memory implementations run identical checks.
struct Fixture {
    virtual ~Fixture() = default;
    virtual FileSystem& fs() = 0;
    virtual std::filesystem::path root() const = 0;
};

struct NativeFixture : Fixture {
    testing::TempDir dir{"fs-contract"};
    // The native file system is one object for the whole process. The fixture therefore works in
    // its own temporary folder, which is removed when the fixture is destroyed.
    FileSystem& fs() override { return FileSystem::native(); }
    std::filesystem::path root() const override { return dir.path(); }
};

struct MemoryFixture : Fixture {
    MemoryFileSystem memory;
    FileSystem& fs() override { return memory; }
    // The relative path "data" serves as the root without any folder being created for it first.
    std::filesystem::path root() const override { return "data"; }
};

using Factory = std::function<std::unique_ptr<Fixture>()>;

class FileSystemContract : public ::testing::TestWithParam<Factory> {
  protected:
    // A fresh fixture is built for each test, so files from one test never reach another.
    void SetUp() override { fixture_ = GetParam()(); }
    FileSystem& fs() { return fixture_->fs(); }
    std::filesystem::path at(const std::string& name) { return fixture_->root() / name; }
    std::unique_ptr<Fixture> fixture_;
};

TEST_P(FileSystemContract, ReadsWritesAndTruncates) {
    auto f = fs().create(at("a.bin"), OpenMode::ReadWrite);
    f->writeAt(10, "xyz", 3);
    EXPECT_EQ(f->size(), 13u);
    char buf[20] = {};
    // Writing at 10 on an empty file fills bytes 0 to 9 with zeros. Reading from 9 in the 13-byte
    // file therefore yields 4 bytes: one zero, then xyz.
    EXPECT_EQ(f->readAt(9, buf, 20), 4u);  // short only at end of file
    EXPECT_EQ(std::string(buf, 4), std::string("\0xyz", 4));
    // readExact wants 2 bytes at 12, but only 1 exists there; a short read through readExact
    // throws CorruptionError instead of returning a count.
    EXPECT_THROW(f->readExact(12, buf, 2), CorruptionError);
    f->truncate(11);
    EXPECT_EQ(f->size(), 11u);
    // A read that starts past the end returns 0 and does not throw.
    EXPECT_EQ(f->readAt(20, buf, 1), 0u);
    f->sync();
}

// In exclusive use the native file reads through a memory map and keeps the length itself:
// reads must follow every write, growth far past the first map, truncation and regrowth.
TEST_P(FileSystemContract, ExclusiveUseReadsFollowGrowthAndTruncation) {
    fs().create(at("x.bin"), OpenMode::ReadWrite)->writeAt(0, "abcdef", 6);
    auto f = fs().open(at("x.bin"), OpenMode::Exclusive);
    char buf[8] = {};
    ASSERT_EQ(f->readAt(2, buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    f->writeAt(1, "XY", 2);
    // 9u << 20 is 9437184 bytes, 9 MiB.
    const std::uint64_t far = 9u << 20;  // beyond the room the first map leaves
    f->writeAt(far, "tail", 4);
    EXPECT_EQ(f->size(), far + 4);
    ASSERT_EQ(f->readAt(0, buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "aXYd");
    // From far - 2, eight bytes are asked for, but the file ends six bytes later: two zero gap
    // bytes, then tail.
    ASSERT_EQ(f->readAt(far - 2, buf, 8), 6u);
    EXPECT_EQ(std::string(buf, 6), std::string("\0\0tail", 6));
    f->truncate(3);
    EXPECT_EQ(f->size(), 3u);
    // truncate(3) removed the tail as well, so a read at far finds nothing.
    EXPECT_EQ(f->readAt(far, buf, 4), 0u);
    ASSERT_EQ(f->readAt(0, buf, 8), 3u);
    EXPECT_EQ(std::string(buf, 3), "aXY");
    f->writeAt(5, "z", 1);
    // Writing z at 5 regrows the file to 6 bytes. Bytes 3 and 4 come back as zeros, not as the d
    // and e that were there before the truncation.
    ASSERT_EQ(f->readAt(2, buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), std::string("Y\0\0z", 4));
    f.reset();
    // Once the exclusive handle is closed, a new opener sees the final length of 6.
    auto again = fs().open(at("x.bin"), OpenMode::ReadOnly);
    EXPECT_EQ(again->size(), 6u);
}

TEST_P(FileSystemContract, FindsNamesCaseBlindExactMatchWins) {
    fs().create(at("racnindx.nsx"), OpenMode::ReadWrite);
    fs().create(at("POPA.DBF"), OpenMode::ReadWrite);
    fs().create(at("Dup.dbf"), OpenMode::ReadWrite)->writeAt(0, "old", 3);
    // Creating a name that exists in another case overwrites that file, as the books' file
    // system does, instead of making a second one.
    EXPECT_EQ(fs().create(at("DUP.DBF"), OpenMode::ReadWrite)->size(), 0u);

    // find returns the name as stored on disk, not as it was asked for.
    EXPECT_EQ(fs().find(at("racnindx.NSX")), at("racnindx.nsx"));
    EXPECT_EQ(fs().find(at("popa.dbf")), at("POPA.DBF"));
    EXPECT_EQ(fs().find(at("Dup.dbf")), at("Dup.dbf"));
    // DUP.DBF reused the existing Dup.dbf instead of adding a second file, so both spellings find
    // the name as first created.
    EXPECT_EQ(fs().find(at("DUP.DBF")), at("Dup.dbf"));
    EXPECT_FALSE(fs().find(at("missing.dbf")).has_value());
    // open reports the path as stored, even when it is asked for in another case.
    EXPECT_EQ(fs().open(at("Popa.Dbf"), OpenMode::ReadOnly)->path(), at("POPA.DBF").string());
    EXPECT_THROW(fs().open(at("missing.dbf"), OpenMode::ReadOnly), Error);
}

TEST_P(FileSystemContract, ExclusiveOpenShutsOutOtherOpeners) {
    fs().create(at("t.dbf"), OpenMode::ReadWrite);
    {
        auto exclusive = fs().open(at("t.dbf"), OpenMode::Exclusive);
        // While the exclusive handle is open, every other open is refused, under any case of the
        // name. A create that would empty the file is refused too.
        EXPECT_THROW(fs().open(at("T.DBF"), OpenMode::ReadWrite), Error);
        EXPECT_THROW(fs().open(at("t.dbf"), OpenMode::Exclusive), Error);
        EXPECT_THROW(fs().create(at("t.dbf"), OpenMode::ReadWrite), Error);
    }
    {
        auto shared1 = fs().open(at("t.dbf"), OpenMode::ReadWrite);
        auto shared2 = fs().open(at("t.dbf"), OpenMode::ReadOnly);
        EXPECT_THROW(fs().create(at("t.dbf"), OpenMode::ReadWrite), Error);  // never emptied
        try {
            fs().open(at("t.dbf"), OpenMode::Exclusive);
            FAIL() << "exclusive open succeeded beside shared openers";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("t.dbf"), std::string::npos) << e.what();
        }
    }
    // Both scopes have closed their handles, so exclusive use is granted again.
    EXPECT_NO_THROW(fs().open(at("t.dbf"), OpenMode::Exclusive));
}

TEST_P(FileSystemContract, ByteRangeLocksBelongToEachOpenFile) {
    fs().create(at("t.dbf"), OpenMode::ReadWrite);
    auto a = fs().open(at("t.dbf"), OpenMode::ReadWrite);
    auto b = fs().open(at("t.dbf"), OpenMode::ReadWrite);
    // high is 2147483646, just under 2^31. beyond4g is 4000000017, past the largest signed 32-bit
    // offset.
    const std::uint64_t high = 0x7FFFFFFEull;
    const std::uint64_t beyond4g = 4000000000ull + 17;

    EXPECT_TRUE(a->tryLock(high, 1, true));
    // a holds this byte exclusively, so b is refused whether it asks for a shared or an exclusive
    // lock.
    EXPECT_FALSE(b->tryLock(high, 1, true));
    EXPECT_FALSE(b->tryLock(high, 1, false));
    EXPECT_TRUE(b->tryLock(high - 1, 1, true));  // the neighbouring byte is free
    a->unlock(high, 1);
    EXPECT_TRUE(b->tryLock(high, 1, true));

    EXPECT_TRUE(a->tryLock(beyond4g, 1, false));  // shared locks share
    EXPECT_TRUE(b->tryLock(beyond4g, 1, false));
    // The range runs from 0x77FFFFFF to 0x7FFFFFFD and ends just before high. Its only conflict is
    // b's exclusive lock on high - 1; the beyond4g locks lie outside it.
    EXPECT_TRUE(a->tryLock(0x77FFFFFFull, 0x07FFFFFFull, true) == false);  // overlaps b's locks
    b.reset();  // closing releases every lock of that open file
    // Once b is closed, no other open file holds anything in the range.
    EXPECT_TRUE(a->tryLock(0x77FFFFFFull, 0x07FFFFFFull, true));
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, FileSystemContract,
    ::testing::Values(Factory([] { return std::make_unique<NativeFixture>(); }),
                      Factory([] { return std::make_unique<MemoryFixture>(); })),
    [](const ::testing::TestParamInfo<Factory>& param) {
        // Test names come from the parameter's position: index 0 is the native fixture and index 1
        // the memory one, in the order of the values above.
        return param.index == 0 ? std::string("Native") : std::string("Memory");
    });

}  // namespace
}  // namespace xbase
