// Two processes write one shared table at once, each in transactions of ten appends with memo
// texts and an edit of one of its own earlier records: nothing may be lost or duplicated, and
// every tag must equal a fresh build afterwards.

#include <gtest/gtest.h>

#include <map>

#include "journal_test_support.h"
#include "process_support.h"

namespace xbase {
namespace {

using namespace journal_test;

constexpr int kBatches = 30;
constexpr int kPerBatch = 10;

// Each transaction appends ten records whose CTRL is the prefix plus 10000+n and whose memo names
// the prefix and n, then edits one of this writer's own records at mine[b*3 % size]; for example,
// at b=4 with 50 records that is index 12.
void writer(const std::filesystem::path& table, IndexKind kind, char prefix) {
    auto t = openDocs(FileSystem::native(), table, kind, OpenMode::ReadWrite);
    DbfTable& d = t->table();
    Transaction txn({t.get()}, {Durability::Process});
    std::vector<std::uint32_t> mine;
    for (int b = 0; b < kBatches; ++b) {
        txn.begin();
        for (int i = 0; i < kPerBatch; ++i) {
            const int n = b * kPerBatch + i;
            d.append();
            d.setText(1, prefix + std::to_string(10000 + n));
            d.setNumber(2, n);
            d.setText(3, "NEW");
            d.setMemo(4, std::string(1, prefix) + " memo " + std::to_string(n));
            d.commit();
            // The record number is read after the commit because the other process appends too, so
            // this writer's records need not be contiguous.
            mine.push_back(d.recno());
        }
        // mine is never empty here, since ten appends come first.
        d.go(mine[static_cast<std::size_t>(b) * 3 % mine.size()]);
        d.setText(3, std::string("EDITED ") + prefix);
        d.commit();
        txn.commit();
    }
}

class SharedWritersTest : public ::testing::TestWithParam<IndexKind> {};

TEST_P(SharedWritersTest, TwoProcessesInTransactionsLoseAndDuplicateNothing) {
    XBASE_SKIP_WITHOUT_CHILD_PROCESSES();
    ScratchFolder folder("shared-" + kindName(GetParam()));
    const auto table = makeDocs(FileSystem::native(), folder.path(), GetParam(), 5);
    {
        Child a([&](Child&) { writer(table, GetParam(), 'A'); });
        Child b([&](Child&) { writer(table, GetParam(), 'B'); });
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
    }
    auto t = openDocs(FileSystem::native(), table, GetParam(), OpenMode::Exclusive);
    DbfTable& d = t->table();
    // 5 initial records plus 2 writers × 30 batches × 10 appends gives 605.
    ASSERT_EQ(d.recordCount(), 5u + 2u * kBatches * kPerBatch);
    std::map<std::string, int> seen;
    int edited = 0;
    // Starts at 6 to skip the five records makeDocs wrote, whose CTRL carries no writer prefix.
    for (std::uint32_t r = 6; r <= d.recordCount(); ++r) {
        d.go(r);
        const std::string ctrl = d.getText(1);
        ++seen[ctrl];
        EXPECT_EQ(d.getMemo(4),
                  ctrl.substr(0, 1) + " memo " + std::to_string(std::stoi(ctrl.substr(1)) - 10000));
        edited += d.getText(3).starts_with("EDITED") ? 1 : 0;
    }
    // 600 distinct CTRL values, each seen once, means nothing was lost or duplicated.
    EXPECT_EQ(seen.size(), 2u * kBatches * kPerBatch);
    for (const auto& [ctrl, n] : seen)
        EXPECT_EQ(n, 1) << ctrl;
    EXPECT_GT(edited, 0);
    expectIndexesFresh(*t);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedWritersTest,
                         ::testing::Values(IndexKind::Cdx, IndexKind::Nsx), kindLabel);

}  // namespace
}  // namespace xbase
