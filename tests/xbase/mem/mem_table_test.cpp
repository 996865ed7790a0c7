/*
 * Tests MemTable, an in-memory table of typed columns whose rows get their ids from append and
 * which keeps sorted indexes over chosen columns. An index orders rows by key and then by row id.
 * find, seek, matching and from look rows up by full or prefix keys, while set, erase and clear
 * keep every index in step. A fixture with five rows and one two-column index covers lookups and
 * edits. Further tests cover text widths, per-type ordering, blank values, misuse errors, and a
 * randomised run checked against a sorted model.
 */
#include "xbase/mem/mem_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "xbase/error.h"

namespace xbase {
namespace {

using Key = MemTable::Key;
using RowId = MemTable::RowId;

// Collects an index order or a row iteration into a vector so it can be compared as a whole.
std::vector<RowId> ids(const MemTable::OrderRange& range) {
    return {range.begin(), range.end()};
}

std::vector<RowId> ids(const MemTable::RowRange& range) {
    std::vector<RowId> out;
    for (RowId r : range)
        out.push_back(r);
    return out;
}

Cell text(const char* s) {
    return std::string(s);
}

// The transaction-type cache for bank accounts: sorted on zr, vproiz.
class ConversionCache : public ::testing::Test {
  protected:
    // Four text columns of widths 1, 1, 2 and 2. The index is added after the rows, so addIndex
    // must sort rows already present.
    MemTable table{"vprokonv_z",
                   {{"id", ColumnType::Text, 1},
                    {"zr", ColumnType::Text, 1},
                    {"vproiz", ColumnType::Text, 2},
                    {"vprov", ColumnType::Text, 2}}};
    MemTable::IndexId byAccount = 0;
    std::vector<RowId> row;

    void SetUp() override {
        const std::vector<std::vector<const char*>> data = {
            {"1", "B", "20", "x1"},  // 0
            {" ", "A", "30", "x2"},  // 1
            {"2", "A", "10", "x3"},  // 2
            {"3", "B", "10", "x4"},  // 3
            {"4", "A", "30", "x5"},  // 4: same key as row 1, comes after it
        };
        for (const auto& r : data)
            row.push_back(table.append({text(r[0]), text(r[1]), text(r[2]), text(r[3])}));
        // Column lookup ignores case: "ZR" finds column zr.
        byAccount = table.addIndex({table.column("ZR"), table.column("VPROIZ")});
    }
};

TEST_F(ConversionCache, IteratesInKeyOrderWithTiesInInsertionOrder) {
    // Sorted keys: (A,10) row 2, (A,30) rows 1 then 4, (B,10) row 3, (B,20) row 0. rows() keeps id
    // order.
    EXPECT_EQ(ids(table.ordered(byAccount)), (std::vector<RowId>{2, 1, 4, 3, 0}));
    EXPECT_EQ(ids(table.rows()), (std::vector<RowId>{0, 1, 2, 3, 4}));
}

TEST_F(ConversionCache, FindIsExactAndSeekGivesTheFirstNotLess) {
    struct Case {
        Key key;
        std::optional<RowId> found;
        std::optional<RowId> seeked;
    };
    // (A,20) has no exact row, so seek lands on (A,30), which is row 1. (B,3) sorts after (B,20)
    // as text, so both lookups miss. An empty text key matches no row, yet seeks to the first one,
    // row 2.
    const std::vector<Case> cases = {
        {{text("A"), text("30")}, 1, 1},
        {{text("A"), text("20")}, std::nullopt, 1},
        {{text("A")}, 2, 2},  // a prefix key: the first row of the account
        {{text("B"), text("10")}, 3, 3},
        {{text("B"), text("3")}, std::nullopt, std::nullopt},  // past the end
        {{text("")}, std::nullopt, 2},
        {{text("C")}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.find(byAccount, c.key), c.found);
        EXPECT_EQ(table.seek(byAccount, c.key), c.seeked);
    }
    // matching returns every row equal to a full or prefix key, with ties in id order. from starts
    // at the first key not less than (A,31), which is (B,10).
    EXPECT_EQ(ids(table.matching(byAccount, {text("A"), text("30")})), (std::vector<RowId>{1, 4}));
    EXPECT_EQ(ids(table.matching(byAccount, {text("B")})), (std::vector<RowId>{3, 0}));
    EXPECT_EQ(ids(table.from(byAccount, {text("A"), text("31")})), (std::vector<RowId>{3, 0}));
}

TEST_F(ConversionCache, EditingAKeyColumnMovesTheRow) {
    table.set(row[0], table.column("zr"), text("A"));
    table.set(row[0], table.column("vprov"), text("zz"));  // not a key column
    // Row 0's new key (A,20) places it between (A,10) and (A,30). The vprov edit changes no order.
    EXPECT_EQ(ids(table.ordered(byAccount)), (std::vector<RowId>{2, 0, 1, 4, 3}));
    EXPECT_EQ(table.find(byAccount, {text("A"), text("20")}), row[0]);
    EXPECT_EQ(table.find(byAccount, {text("B"), text("20")}), std::nullopt);
    EXPECT_EQ(table.text(row[0], 3), "zz");
}

TEST_F(ConversionCache, DeletedRowsLeaveEveryOrder) {
    table.erase(row[1]);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_FALSE(table.contains(row[1]));
    // With row 1 gone, row 4 is the only (A,30). Reading or erasing an erased row throws.
    EXPECT_EQ(ids(table.ordered(byAccount)), (std::vector<RowId>{2, 4, 3, 0}));
    EXPECT_EQ(ids(table.rows()), (std::vector<RowId>{0, 2, 3, 4}));
    EXPECT_EQ(table.find(byAccount, {text("A"), text("30")}), row[4]);
    EXPECT_THROW(table.get(row[1], 0), Error);
    EXPECT_THROW(table.erase(row[1]), Error);
}

TEST_F(ConversionCache, ClearKeepsColumnsAndIndexes) {
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.ordered(byAccount).empty());
    const RowId r = table.append({text("1"), text("Z"), text("99"), text("")});
    // Row ids restart at 0 after clear, and the index that was kept finds the new row.
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(table.find(byAccount, {text("Z")}), r);
}

TEST_F(ConversionCache, AMovedTableKeepsItsIndexes) {
    MemTable moved = std::move(table);
    moved.append({text("5"), text("A"), text("05"), text("x6")});
    // The moved table continues numbering after its five rows, and the old index id still works.
    EXPECT_EQ(moved.find(byAccount, {text("A")}), RowId{5});
}

TEST(MemTable, TextIsCutToTheColumnWidthInCharacters) {
    MemTable t("vprokonv", {{"vproiz", ColumnType::Text, 2}, {"opis", ColumnType::Text, 0}});
    // Width 2 keeps "01" of the padded text, and width 0 keeps the whole text here. The cut counts
    // characters, so "Čž1" keeps two letters rather than two bytes.
    const RowId r = t.append({text("01        "), text("Čevlji")});
    t.append({text("Čž1"), text("")});
    EXPECT_EQ(t.text(r, 0), "01");
    EXPECT_EQ(t.text(r, 1), "Čevlji");
    EXPECT_EQ(t.text(1, 0), "Čž");
}

TEST(MemTable, EveryTypeSortsByValue) {
    MemTable t("types", {{"n", ColumnType::Number},
                         {"i", ColumnType::Integer},
                         {"d", ColumnType::Date},
                         {"l", ColumnType::Logical}});
    // Each row's values are in the reverse order of their sort position.
    t.append({Cell{2.5}, Cell{std::int64_t{10}}, Cell{Date::fromYmd(2024, 1, 2)}, Cell{true}});
    t.append({Cell{-1.0}, Cell{std::int64_t{-3}}, Cell{Date::fromYmd(1999, 12, 31)}, Cell{false}});
    t.append({Cell{0.0}, Cell{std::int64_t{0}}, Cell{Date()}, Cell{true}});
    struct Case {
        std::size_t column;
        std::vector<RowId> order;
    };
    // This loop hands out index ids 0 to 3, one per column. Numbers -1, 0, 2.5 give rows 1, 2, 0,
    // and the integers give the same order. The empty date sorts before 1999 and 2024. false sorts
    // before true, with rows 0 and 2 tied in id order.
    const std::vector<Case> cases = {
        {0, {1, 2, 0}}, {1, {1, 2, 0}}, {2, {2, 1, 0}}, {3, {1, 0, 2}}};
    for (const Case& c : cases)
        EXPECT_EQ(ids(t.ordered(t.addIndex({c.column}))), c.order) << c.column;
    // Index 2 is the date index, and the empty date is found there as a key. Seeking 1.0 on the
    // number index lands on 2.5, which is row 0.
    EXPECT_EQ(t.find(2, {Cell{Date()}}), RowId{2});
    EXPECT_EQ(t.seek(0, {Cell{1.0}}), RowId{0});
}

TEST(MemTable, BlankRowsHoldEachTypesEmptyValue) {
    MemTable t("blank", {{"t", ColumnType::Text},
                         {"n", ColumnType::Number},
                         {"i", ColumnType::Integer},
                         {"d", ColumnType::Date},
                         {"l", ColumnType::Logical}});
    const RowId r = t.append();
    EXPECT_EQ(t.text(r, 0), "");
    EXPECT_EQ(t.number(r, 1), 0.0);
    EXPECT_EQ(t.integer(r, 2), 0);
    EXPECT_TRUE(t.date(r, 3).empty());
    EXPECT_FALSE(t.logical(r, 4));
}

TEST(MemTable, MisuseIsAnErrorNamingTheTable) {
    MemTable t("vdokkonv", {{"vdokiz", ColumnType::Text, 2}, {"prenos", ColumnType::Logical}});
    const RowId r = t.append();
    const auto ix = t.addIndex({0});
    // Each case must throw an Error whose file() is filled in.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"wrong type", [&] { t.set(r, 1, text("T")); }},
        {"NaN",
         [&] {
             MemTable n("n", {{"x", ColumnType::Number}});
             n.append({Cell{std::nan("")}});
         }},
        {"unknown column", [&] { t.column("vdokv"); }},
        {"column out of range", [&] { t.get(r, 2); }},
        {"row out of range", [&] { t.get(7, 0); }},
        {"typed read of another type", [&] { t.logical(r, 0); }},
        {"short row", [&] { t.append({text("x")}); }},
        {"key of another type", [&] { t.find(ix, {Cell{true}}); }},
        {"key too long",
         [&] {
             t.seek(ix, {text("a"), text("b")});
         }},
        {"empty key", [&] { t.matching(ix, {}); }},
        {"unknown index", [&] { t.ordered(5); }},
        {"index without columns", [&] { t.addIndex({}); }},
    };
    for (const auto& [what, call] : cases) {
        try {
            call();
            ADD_FAILURE() << what << ": no error";
        } catch (const Error& e) {
            EXPECT_FALSE(e.file().empty()) << what;
        }
    }
    // Two column names that differ only in case are rejected. The failed calls, the short append
    // among them, left the row count at one.
    EXPECT_THROW(MemTable("x", {{"a", ColumnType::Text}, {"A", ColumnType::Text}}), Error);
    EXPECT_EQ(t.size(), 1u);
}

// Random appends, edits and deletes against a plain model: the index order must always be the
// model sorted on (key, insertion).
TEST(MemTable, IndexFollowsRandomEditsLikeASortedModel) {
    MemTable t("model", {{"k", ColumnType::Integer}, {"s", ColumnType::Text, 3}});
    const auto ix = t.addIndex({0, 1});
    std::map<RowId, std::pair<std::int64_t, std::string>> model;
    // A fixed seed keeps runs repeatable. pick(10) appends half the time, edits a key for values 5
    // to 7, and erases for 8 and 9.
    std::mt19937 random(12345);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 4000; ++step) {
        const int op = pick(10);
        if (op < 5 || model.empty()) {
            const std::int64_t k = pick(50);
            const std::string s(1, static_cast<char>('a' + pick(3)));
            model[t.append({Cell{k}, Cell{s}})] = {k, s};
        } else {
            auto it = model.begin();
            std::advance(it, pick(static_cast<int>(model.size())));
            if (op < 8) {
                const std::int64_t k = pick(50);
                t.set(it->first, 0, Cell{k});
                it->second.first = k;
            } else {
                t.erase(it->first);
                model.erase(it);
            }
        }
    }
    // Expected order is (k, s) and then row id, so an edited row sits among equal keys by its id,
    // not by when it was edited.
    std::vector<std::pair<std::pair<std::int64_t, std::string>, RowId>> sorted;
    for (const auto& [id, value] : model)
        sorted.push_back({value, id});
    std::sort(sorted.begin(), sorted.end());
    std::vector<RowId> expected;
    for (const auto& entry : sorted)
        expected.push_back(entry.second);
    EXPECT_EQ(ids(t.ordered(ix)), expected);
    EXPECT_EQ(t.size(), model.size());
    // For each key value, find must return the first row with that key in this order, or nothing
    // when no row has it.
    for (std::int64_t k = 0; k < 50; ++k) {
        const auto first = std::find_if(sorted.begin(), sorted.end(),
                                        [&](const auto& e) { return e.first.first == k; });
        const auto found = t.find(ix, {Cell{k}});
        if (first == sorted.end())
            EXPECT_EQ(found, std::nullopt);
        else
            EXPECT_EQ(found, first->second);
    }
}

}  // namespace
}  // namespace xbase
