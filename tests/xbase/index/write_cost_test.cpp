// What record writes cost the index files, for both kinds: in shared use nothing is synced
// (durability belongs to whoever commits a group of writes); in exclusive use changed pages are
// held back and reach the file when the indexes are closed, in a few large writes, with every
// tag right.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "facade_test_support.h"
#include "xbase/index/indexed_table.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/io/observing_file_system.h"

namespace xbase {
namespace {

// Counts writes and syncs per file name (with one kind of separator), over a MemoryFileSystem.
struct CountingFileSystem {
    struct Counts {
        int writes = 0;
        int syncs = 0;
    };

    MemoryFileSystem base;
    std::map<std::string, Counts> counts;
    ObservingFileSystem observed{base, [this](const FileEvent& e) {
                                     const std::string name =
                                         std::filesystem::path(e.path).generic_string();
                                     if (e.kind == FileEvent::Kind::Write)
                                         ++counts[name].writes;
                                     if (e.kind == FileEvent::Kind::Sync)
                                         ++counts[name].syncs;
                                 }};
};

constexpr int kRecords = 400;

class WriteCost : public ::testing::TestWithParam<IndexKind> {
  protected:
    void SetUp() override {
        auto t = IndexedTable::open(create(), options(OpenMode::Exclusive));
        const auto index = t->structuralPath().filename();
        t->createTag(index, "CODE", "CODE");
        t->createTag(index, "NAMECODE", "UPPER(NAME)+CODE");
        index_ = t->structuralPath().generic_string();
    }

    DbfOptions options(OpenMode mode) {
        DbfOptions o;
        o.fileSystem = &fs.observed;
        o.mode = mode;
        o.family = GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
        return o;
    }

    std::filesystem::path create() {
        DbfTable::create("/t/LINES.DBF", {{"CODE", 'C', 8, 0}, {"NAME", 'C', 20, 0}},
                         options(OpenMode::Exclusive))
            ->close();
        return "/t/LINES.DBF";
    }

    static void append(IndexedTable& t, int n) {
        for (int i = 0; i < n; ++i) {
            t.table().append();
            t.table().setText(1, std::to_string((i * 7919) % 100000));
            t.table().setText(2, "name " + std::to_string(i % 37));
            t.table().commit();
        }
    }

    // Every tag of the index holds one key per record.
    void expectTagsHold(std::uint64_t records) {
        auto t = IndexedTable::open("/t/LINES.DBF", options(OpenMode::Exclusive));
        ASSERT_EQ(t->indexFiles().size(), 1u);
        const auto report = t->indexFiles()[0]->verify();
        ASSERT_EQ(report.tags.size(), 2u);
        for (const auto& tag : report.tags)
            EXPECT_EQ(tag.keys, records) << tag.name;
    }

    CountingFileSystem fs;
    std::string index_;
};

TEST_P(WriteCost, SharedWritesSyncNothing) {
    auto t = IndexedTable::open("/t/LINES.DBF", options(OpenMode::ReadWrite));
    fs.counts.clear();
    append(*t, kRecords);
    t.reset();
    for (const auto& [path, counts] : fs.counts)
        EXPECT_EQ(counts.syncs, 0) << path;
    EXPECT_GT(fs.counts[index_].writes, kRecords) << "every record reaches the index at once";
    expectTagsHold(kRecords);
}

TEST_P(WriteCost, ExclusiveWritesHoldIndexPagesBackUntilClosed) {
    auto t = IndexedTable::open("/t/LINES.DBF", options(OpenMode::Exclusive));
    fs.counts.clear();
    append(*t, kRecords);
    // At most a root that moved (NSX roots move when they split) reaches the file before.
    EXPECT_LE(fs.counts[index_].writes, 4);
    t->closeAllIndexes();
    const int written = fs.counts[index_].writes;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kRecords / 4) << "held pages go out in runs, a few writes in all";
    t.reset();
    expectTagsHold(kRecords);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, WriteCost, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         facade_test::kindLabel);

}  // namespace
}  // namespace xbase
