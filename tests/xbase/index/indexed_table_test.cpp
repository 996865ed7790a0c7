// A table with its index files, for both kinds: the reference files read through the facade
// (tags and key orders as the manifests list them, keys recomputed by the expression engine),
// order numbering across files, navigation, and writes, tag creation and pack through the
// table keeping every tag equal to a fresh build.

#include <gtest/gtest.h>

#include <map>

#include "facade_test_support.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using facade_test::Books;
using nlohmann::json;

// One test instance per pair of index kind and table name; Books supplies that table's files and
// facade_test::manifest its expected tags and keys.
struct FixtureCase {
    IndexKind kind;
    const char* table;
};

class ReferenceFiles : public ::testing::TestWithParam<FixtureCase> {};

// Tag directory and full key order as the other engine wrote them; the engine computes the
// stored key of every record and nothing for records a FOR condition leaves out.
TEST_P(ReferenceFiles, TagsKeyOrdersAndKeysEqualTheManifest) {
    const FixtureCase c = GetParam();
    const json m = facade_test::manifest(c.kind, c.table);
    Books books(c.kind);
    auto t = books.open(m["table"], OpenMode::ReadOnly);
    // A table without a structural index opens with no index files, so the test opens the
    // manifest's file by hand; a structural one is already open, and either way exactly one file
    // must result.
    if (!m["structural_index"].get<bool>()) {
        EXPECT_EQ(t->indexFiles().size(), 0u);
        t->openIndex(m["index_file"].get<std::string>());
    }
    ASSERT_EQ(t->indexFiles().size(), 1u);
    EXPECT_EQ(t->indexFiles()[0]->kind(), c.kind);
    ASSERT_EQ(t->orderCount(), m["tags"].size());
    for (std::size_t i = 0; i < m["tags"].size(); ++i) {
        const json& tagJson = m["tags"][i];
        // Orders are numbered from 1, so manifest tag i is order i + 1.
        Order& tag = *t->orderAt(i + 1);
        SCOPED_TRACE(tag.tagName());
        EXPECT_EQ(tag.tagName(), tagJson["name"].get<std::string>());
        EXPECT_EQ(t->orderPosition(tagJson["name"].get<std::string>()), i + 1);
        EXPECT_EQ(tag.keyExpression(), tagJson["key"].get<std::string>());
        EXPECT_EQ(tag.unique(), tagJson["unique"].get<bool>());
        EXPECT_EQ(tag.descending(), tagJson["descending"].get<bool>());

        // listed keeps the manifest's (record, hex key) sequence, walked the tag's own traversal,
        // and stored maps record number to key for the per-record check below.
        std::vector<std::pair<std::uint32_t, std::string>> listed, walked;
        std::map<std::uint32_t, std::string> stored;
        for (const auto& k : tagJson["keys"]) {
            listed.emplace_back(k[0], k[1]);
            stored[k[0]] = k[1];
        }
        for (const auto& e : facade_test::walk(tag)) {
            walked.emplace_back(e.recno, facade_test::hex(e.key));
        }
        // Comparing whole sequences also checks that equal keys are ordered by the same record
        // numbers.
        EXPECT_TRUE(walked == listed);

        // go(r) must come first, because keyOf reads the key from the bytes of the current record.
        for (std::uint32_t r = 1; r <= t->table().recordCount(); ++r) {
            t->table().go(r);
            const auto key = tag.keyOf(r, t->table().recordBytes());
            if (const auto it = stored.find(r); it != stored.end()) {
                ASSERT_TRUE(key.has_value()) << "record " << r;
                EXPECT_EQ(facade_test::hex(*key), it->second) << "record " << r;
            } else if (!tag.unique()) {
                EXPECT_FALSE(key.has_value()) << "record " << r;
            }
        }
    }
    const IndexVerifyReport report = t->indexFiles()[0]->verify();
    EXPECT_EQ(report.tags.size(), m["tags"].size());
    EXPECT_EQ(report.unusedPages, 0u);
}

// Seven tables for each of two kinds, 14 cases in all.
std::vector<FixtureCase> fixtureCases() {
    std::vector<FixtureCase> cases;
    for (const IndexKind kind : {IndexKind::Cdx, IndexKind::Nsx}) {
        for (const char* table : {"POPA", "RACN", "RACP", "KNZR", "KVOKONV", "EMPTY", "ONEREC"}) {
            cases.push_back({kind, table});
        }
    }
    return cases;
}

// Joins the kind name and the table name with an underscore, giving each instance a readable test
// name.
std::string caseLabel(const ::testing::TestParamInfo<FixtureCase>& info) {
    return facade_test::kindName(info.param.kind) + "_" + info.param.table;
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ReferenceFiles, ::testing::ValuesIn(fixtureCases()), caseLabel);

class IndexedTableKinds : public ::testing::TestWithParam<IndexKind> {};

TEST_P(IndexedTableKinds, StructuralIndexOpensWithTheTableAndOrdersCountAcrossFiles) {
    Books books(GetParam());
    auto t = books.open("KVOKONV.DBF", OpenMode::ReadOnly);
    ASSERT_EQ(t->indexFiles().size(), 1u);
    EXPECT_EQ(t->indexFiles()[0]->kind(), GetParam());
    EXPECT_EQ(t->orderCount(), 3u);
    EXPECT_EQ(t->orderPosition("kvodest"), 3u);
    EXPECT_EQ(t->orderPosition("NOSUCH"), 0u);
    // Order 0 is no order at all (natural record order), so it yields null; a position past the
    // three orders throws instead.
    EXPECT_EQ(t->orderAt(0), nullptr);
    EXPECT_THROW(t->orderAt(4), Error);
    t->setOrder("kvoctrl2");
    EXPECT_EQ(t->currentOrder(), 2u);
    EXPECT_THROW(t->setOrder("NOSUCH"), Error);

    // Unlike closeIndexes(), this closes the structural file too, so it is not left hidden and its
    // tags no longer resolve.
    t->closeAllIndexes();
    EXPECT_EQ(t->currentOrder(), 0u);
    EXPECT_EQ(t->orderCount(), 0u);
    EXPECT_FALSE(t->structuralHidden());
    EXPECT_THROW(t->setOrder("KVOCTRL"), Error);
    t->openIndex("KVOKONV");  // extension from the kind
    EXPECT_EQ(t->orderCount(), 3u);
    // A name that matches no file throws rather than adding an empty index.
    EXPECT_THROW(t->openIndex("nosuch"), Error);
}

TEST_P(IndexedTableKinds, NavigationAndSeekGoThroughTheTag) {
    Books books(GetParam());
    auto t = books.open("KNZR.DBF", OpenMode::ReadOnly);
    t->openIndex(books.file("KNZRINDX"));  // found case-blind
    t->setOrder("VDOBDESC");
    t->table().goTop();
    EXPECT_EQ(t->table().recno(), 565u);  // the greatest amount first
    t->setOrder("DVALUNI");
    // The seek runs on DVALUNI, the order made current just before it.
    EXPECT_TRUE(t->table().seek("EUR"));
    EXPECT_EQ(t->table().recno(), 3u);
}

TEST_P(IndexedTableKinds, WritesThroughTheTableKeepEveryTagFresh) {
    Books books(GetParam());
    auto t = books.open("POPA.DBF", OpenMode::Exclusive);
    t->openIndex("popaindx");
    DbfTable& table = t->table();
    const int name = table.fieldPos("POPANAZI");
    const int code = table.fieldPos("POPACTRL");
    for (int i = 0; i < 40; ++i) {
        table.append();
        table.setText(code, "X" + std::to_string(i));
        table.setText(name, "novi partner " + std::to_string(i % 7));
        table.commit();
    }
    // Renames records 5, 16, …, 291, 27 in all, spread across the index pages, so moved keys
    // exercise deletes and inserts in every tag.
    for (std::uint32_t r = 5; r < 300; r += 11) {
        table.go(r);
        table.setText(name, "preimenovan " + std::to_string(r % 5));
        table.commit();
    }
    facade_test::expectTagsFresh(*t);

    // NAZIV is made current and the table positioned at 17 so the test can show that rebuilding
    // the current tag keeps both the position and the current order.
    t->setOrder("NAZIV");
    table.go(17);
    t->createTag("popaindx", "NAZIV", "POPANAZI");  // replaces UPPER(POPANAZI)
    EXPECT_EQ(table.recno(), 17u);
    EXPECT_EQ(t->currentOrder(), t->orderPosition("NAZIV"));  // the new tag is current
    EXPECT_EQ(t->orderAt(t->currentOrder())->keyExpression(), "POPANAZI");
    t->createTag("extra",
                 IndexTagSpec{"KRAJ", "POPAKRAJ+POPACTRL", "POPADAVS <> ' '", false, true});
    EXPECT_TRUE(books.fs.exists("/books/" + books.file("extra")));
    // The four tags of popaindx come first and the new file's tag follows, so orders number across
    // files in the order the files were opened.
    EXPECT_EQ(t->orderCount(), 5u);
    // The lowercase name still finds KRAJ, so tag names match case-blind.
    EXPECT_EQ(t->orderPosition("kraj"), 5u);
    facade_test::expectTagsFresh(*t);

    table.go(7);
    table.deleteRecord();
    table.commit();
    t->setOrder("KRAJ");
    t->pack();
    EXPECT_EQ(table.recordCount(), 333u);  // 300 + 40 - 6 deleted before - 1
    // KRAJ keeps its position as current order through the pack.
    EXPECT_EQ(t->currentOrder(), 5u);
    facade_test::expectTagsFresh(*t);
    // Closing the indexes and dropping the table before reopening makes the checks below read only
    // what reached the files.
    t->closeAllIndexes();
    t.reset();

    // What reached the files is what a fresh build gives, after reopening too.
    auto again = books.open("POPA.DBF", OpenMode::ReadOnly);
    again->openIndex("popaindx");
    // Opening the files in the same order as before gives the extra tag position 5 again.
    again->openIndex("extra");
    EXPECT_EQ(again->orderCount(), 5u);
    facade_test::expectTagsFresh(*again);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, IndexedTableKinds,
                         ::testing::Values(IndexKind::Cdx, IndexKind::Nsx), facade_test::kindLabel);

}  // namespace
}  // namespace xbase
