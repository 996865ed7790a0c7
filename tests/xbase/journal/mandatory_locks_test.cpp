// Two programs sharing the books where byte-range locks are mandatory, as on Windows: bytes
// another handle holds locked cannot be read (exclusive locks) or written (any lock) through
// this one. The table, record and index locks lie beyond the data, so whatever one program
// holds, the other reads every record, memo text and index page. The memo file's lock on its
// first byte is the one lock on data: a reader that meets it waits for it to go.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "journal_test_support.h"
#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/lock/index_lock.h"
#include "xbase/lock/memo_lock.h"

namespace xbase {
namespace {

using namespace journal_test;

constexpr BusyWait kBriefly{std::chrono::milliseconds(200), std::chrono::milliseconds(1)};

class MandatoryLocks : public ::testing::TestWithParam<IndexKind> {
  protected:
    void SetUp() override {
        fs_.enforceLocksOnData(kBriefly);
        table_ = makeDocs(fs_, "/books", GetParam(), 30);
    }
    std::unique_ptr<IndexedTable> open() {
        return openDocs(fs_, table_, GetParam(), OpenMode::ReadWrite);
    }
    std::filesystem::path beside(const std::string& ext) const {
        return std::filesystem::path(table_).replace_extension(ext);
    }
    std::string memoExtension() const { return GetParam() == IndexKind::Nsx ? ".SMT" : ".FPT"; }

    MemoryFileSystem fs_;
    std::filesystem::path table_;
};

TEST_P(MandatoryLocks, WhatOneProgramHoldsLeavesTheDataReadableToAnother) {
    auto holder = open();
    auto reader = open();
    const Contents before = contents(*reader);
    DbfTable& held = holder->table();

    held.go(5);
    held.setText(3, "BEING EDITED");  // holds the record lock until the commit
    EXPECT_EQ(contents(*reader), before);
    held.commit();

    held.append();  // the header lock for a moment, then the new record's lock
    held.setText(1, "999999");
    EXPECT_EQ(contents(*reader).records.size(), before.records.size() + 1);
    held.commit();

    ASSERT_TRUE(held.tryLockWhole());
    const Contents whileWhole = contents(*reader);
    EXPECT_EQ(whileWhole.records.size(), before.records.size() + 1);
    held.unlockWhole();

    // Another program reading an index file holds its read lock (shared), which keeps writers
    // of that index waiting but every byte of it readable.
    auto index = fs_.open(beside(std::string(indexExtension(GetParam()))), OpenMode::ReadWrite);
    IndexLock readLock(*index, GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx);
    readLock.lockRead();
    EXPECT_EQ(contents(*reader), whileWhole);
    readLock.unlockRead();

    // And the writer still writes while the reader reads.
    reader->table().go(7);
    reader->table().setMemo(4, "written beside the holder");
    reader->table().commit();
    held.go(7);
    EXPECT_EQ(held.getMemo(4), "written beside the holder");
    expectIndexesFresh(*holder);
}

TEST_P(MandatoryLocks, OpeningWhileAMemoIsWrittenWaitsForTheMemoLock) {
    auto memo = fs_.open(beside(memoExtension()), OpenMode::ReadWrite);
    lockMemoFile(*memo);
    // Held past the wait: the open reports the lock, naming the memo file.
    try {
        open();
        FAIL() << "the memo file's header was read under another program's lock";
    } catch (const LockError& e) {
        EXPECT_NE(std::string(e.what()).find(memoExtension()), std::string::npos) << e.what();
    }
    // Released within the wait: the open goes through.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        unlockMemoFile(*memo);
    });
    std::unique_ptr<IndexedTable> t;
    EXPECT_NO_THROW(t = open());
    writer.join();
    ASSERT_TRUE(t);
    t->table().go(3);
    EXPECT_EQ(t->table().getMemo(4), "memo of record 3");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MandatoryLocks, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         kindLabel);

}  // namespace
}  // namespace xbase
