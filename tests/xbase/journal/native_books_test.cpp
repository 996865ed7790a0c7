// The books in folders whose names hold Č, Š and Ž, on the machine's file system: a transaction
// over two tables (journal beside the first, a link beside the second) stopped half-way is
// rolled back when either table is next opened, a committed one leaves no journal, and a pack
// in exclusive use keeps the index files right. Every path the engine makes from another
// (memo and index files, journals, links, the names a folder lists) must keep the letters.

#include <gtest/gtest.h>

#include "journal_test_support.h"
#include "process_support.h"
#include "xbase/io/fault_file_system.h"
#include "xbase/io/utf8_path.h"

namespace xbase {
namespace {

using namespace journal_test;

class NativeBooks : public ::testing::TestWithParam<IndexKind> {
  protected:
    NativeBooks() : scratch_("native-books-" + kindName(GetParam())) {
        std::filesystem::create_directories(second_);
    }
    std::unique_ptr<IndexedTable> open(FileSystem& fs, const std::filesystem::path& folder,
                                       OpenMode mode = OpenMode::Exclusive) {
        return openDocs(fs, folder / "DOCS.DBF", GetParam(), mode);
    }
    std::size_t journalsLeft() {
        std::size_t left = 0;
        for (const auto& folder : {first_, second_}) {
            for (const auto& name : native_.list(folder))
                left += name.find(".kvj") != std::string::npos ? 1 : 0;
        }
        return left;
    }

    ScratchFolder scratch_;
    FileSystem& native_ = FileSystem::native();
    const std::filesystem::path first_ = scratch_.path() / pathFromUtf8("Računi ČŠŽ");
    const std::filesystem::path second_ = first_ / pathFromUtf8("Podružnica Žalec");
};

TEST_P(NativeBooks, AStoppedTransactionIsRolledBackThroughItsJournalAndLink) {
    makeDocs(native_, first_, GetParam(), 12);
    makeDocs(native_, second_, GetParam(), 12);
    Contents firstBefore, secondBefore;
    {
        firstBefore = contents(*open(native_, first_));
        secondBefore = contents(*open(native_, second_));
    }
    {
        FaultFileSystem faulty(native_);
        auto a = open(faulty, first_);
        auto b = open(faulty, second_);
        Transaction txn({a.get(), b.get()}, {Durability::Power, 1});  // written out early
        txn.begin();
        std::mt19937 rng(5);
        for (int i = 0; i < 3; ++i) {
            randomChanges(*a, rng, false, i);
            randomChanges(*b, rng, false, i);
        }
        ASSERT_GT(journalsLeft(), 0u);
        faulty.crashAfter(0);  // the program stops here
    }
    auto b = open(native_, second_);
    EXPECT_EQ(contents(*b), secondBefore);
    expectIndexesFresh(*b);
    auto a = open(native_, first_);
    EXPECT_EQ(contents(*a), firstBefore);
    expectIndexesFresh(*a);
    EXPECT_EQ(journalsLeft(), 0u);
}

TEST_P(NativeBooks, CommittedTransactionsAndAPackLeaveTheFilesRight) {
    makeDocs(native_, first_, GetParam(), 20);
    {
        auto t = open(native_, first_, OpenMode::ReadWrite);
        Transaction txn({t.get()});
        std::mt19937 rng(9);
        for (int i = 0; i < 4; ++i) {
            txn.begin();
            randomChanges(*t, rng, false, i);
            txn.commit();
        }
        const Contents committed = contents(*t);
        t.reset();
        EXPECT_EQ(contents(*open(native_, first_)), committed);
    }
    EXPECT_EQ(journalsLeft(), 0u);
    auto t = open(native_, first_);
    t->table().go(3);
    t->table().deleteRecord();
    t->table().commit();
    Contents kept = contents(*t);
    std::erase_if(kept.records, [](const std::string& r) { return r.starts_with("*"); });
    t->pack();
    EXPECT_EQ(contents(*t), kept);
    expectIndexesFresh(*t);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NativeBooks, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         kindLabel);

}  // namespace
}  // namespace xbase
