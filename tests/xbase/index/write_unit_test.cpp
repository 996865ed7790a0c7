// One record write is one unit: the indexes get ready (keys, locks) before the record changes,
// and a table whose index this engine cannot keep right is refused for writing when opened.

#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase/index/indexed_table.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/lock/index_lock.h"
#include "xbase/lock/lock_attempt.h"

namespace xbase {
namespace {

class WriteUnitTest : public ::testing::TestWithParam<IndexKind> {
  protected:
    DbfOptions options(OpenMode mode) {
        DbfOptions o;
        o.mode = mode;
        o.fileSystem = &fs;
        o.family = GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
        o.lockPolicy.wait = std::chrono::milliseconds(0);
        return o;
    }
    std::string index() const { return "/t/items" + std::string(indexExtension(GetParam())); }

    void makeItems() {
        DbfTable::create("/t/ITEMS.DBF", {{"CODE", 'C', 6, 0}, {"NAME", 'C', 10, 0}},
                         options(OpenMode::Exclusive))
            ->close();
        auto t = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::Exclusive));
        for (const char* code : {"A1", "B2", "C3"}) {
            t->table().append();
            t->table().setText(1, code);
            t->table().setText(2, "name");
            t->table().commit();
        }
        t->createTag(index(), "CODE", "CODE");
    }

    MemoryFileSystem fs;
};

TEST_P(WriteUnitTest, BusyIndexLeavesTheRecordAndItsTagsAsTheyWere) {
    makeItems();
    auto t = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadWrite));
    t->openIndex(index());
    // Another program holds the index lock.
    auto other = fs.open(index(), OpenMode::ReadWrite);
    const auto family = GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
    ASSERT_TRUE(tryLockAll(*other, indexLockRanges(family, {}), true));

    DbfTable& d = t->table();
    d.go(2);
    d.setText(1, "Z9");
    EXPECT_THROW(d.commit(), LockError);

    unlockAll(*other, indexLockRanges(family, {}));
    auto fresh = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadOnly));
    fresh->openIndex(index());
    fresh->table().go(2);
    EXPECT_EQ(fresh->table().getText(1), "B2");
    fresh->setOrder("CODE");
    EXPECT_TRUE(fresh->table().seek("B2"));
    EXPECT_EQ(fresh->table().recno(), 2u);
    EXPECT_FALSE(fresh->table().seek("Z9"));
}

// The table goes while the index is still busy: closing cannot post the change through the
// index either, so it is dropped rather than written by the table alone after the index files
// are gone.
TEST_P(WriteUnitTest, TableClosedWhileTheIndexIsBusyDropsTheChange) {
    makeItems();
    auto t = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadWrite));
    t->openIndex(index());
    auto other = fs.open(index(), OpenMode::ReadWrite);
    const auto family = GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
    ASSERT_TRUE(tryLockAll(*other, indexLockRanges(family, {}), true));

    t->table().go(2);
    t->table().setText(1, "Z9");
    EXPECT_THROW(t->table().commit(), LockError);
    t.reset();

    unlockAll(*other, indexLockRanges(family, {}));
    auto fresh = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadOnly));
    fresh->openIndex(index());
    fresh->table().go(2);
    EXPECT_EQ(fresh->table().getText(1), "B2");
    fresh->setOrder("CODE");
    EXPECT_TRUE(fresh->table().seek("B2"));
    EXPECT_FALSE(fresh->table().seek("Z9"));
}

TEST_P(WriteUnitTest, IndexItCannotMaintainRefusesWritingAtOpen) {
    makeItems();
    // The same index file beside a table without the field its tag needs.
    DbfTable::create("/t/OTHER.DBF", {{"NAME", 'C', 10, 0}}, options(OpenMode::Exclusive))->close();
    auto reading = IndexedTable::open("/t/OTHER.DBF", options(OpenMode::ReadOnly));
    EXPECT_NO_THROW(reading->openIndex(index()));
    reading.reset();
    auto writing = IndexedTable::open("/t/OTHER.DBF", options(OpenMode::ReadWrite));
    try {
        writing->openIndex(index());
        FAIL() << "opened for writing";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("CODE"), std::string::npos) << e.what();
    }
}

// In shared use a tag is built only while no other user writes to the table.
TEST_P(WriteUnitTest, SharedTagCreationWaitsForNoOtherWriter) {
    makeItems();
    auto mine = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadWrite));
    auto theirs = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadWrite));
    theirs->table().go(1);
    theirs->table().edit();
    EXPECT_THROW(mine->createTag(index(), "NAME", "NAME"), LockError);
    theirs->table().commit();
    mine->createTag(index(), "NAME", "NAME");
    mine->setOrder("NAME");
    mine->table().goTop();
    EXPECT_FALSE(mine->table().eof());
}

// Deleting a tag takes the same lock: another user's record write must not find it half gone.
TEST_P(WriteUnitTest, SharedTagDeletionWaitsForNoOtherWriter) {
    makeItems();
    auto mine = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadWrite));
    auto theirs = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadWrite));
    mine->setOrder("CODE");
    theirs->table().go(1);
    theirs->table().edit();
    EXPECT_THROW(mine->deleteTag(index(), "CODE"), LockError);
    EXPECT_EQ(mine->orderPosition("CODE"), 1u);
    theirs->table().commit();
    mine->deleteTag(index(), "CODE");
    EXPECT_EQ(mine->orderPosition("CODE"), 0u);
    EXPECT_EQ(mine->currentOrder(), 0u);
    EXPECT_THROW(mine->deleteTag(index(), "CODE"), Error);
    // The other user's next write no longer keeps a key for the tag.
    theirs->table().go(2);
    theirs->table().setText(1, "Z9");
    theirs->table().commit();
    auto fresh = IndexedTable::open("/t/ITEMS.DBF", options(OpenMode::ReadOnly));
    EXPECT_EQ(fresh->openIndex(index()).tagCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriteUnitTest, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         [](const ::testing::TestParamInfo<IndexKind>& param) {
                             return std::string(param.param == IndexKind::Nsx ? "nsx" : "cdx");
                         });

}  // namespace
}  // namespace xbase
