// Filters over the reference tables: the records a condition lets through are exactly those
// whose manifest values satisfy it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using Values = std::vector<std::string>;

// Recomputes the answer from the JSON manifest: the record numbers, in file order, of each record
// not marked deleted whose text values satisfy the condition. Deleted records are therefore
// expected to stay hidden under a filter.
std::vector<std::uint32_t> expected(const std::string& table,
                                    const std::function<bool(const Values&)>& condition) {
    std::ifstream in(std::string(KVO_TEST_DATA_DIR) + "/xbase/cdx/" + table + ".json");
    const auto m = nlohmann::json::parse(in);
    std::vector<std::uint32_t> out;
    for (const auto& r : m["records"]) {
        if (!r["deleted"].get<bool>() && condition(r["values"].get<Values>()))
            out.push_back(r["recno"].get<std::uint32_t>());
    }
    return out;
}

// Returns the record numbers a filtered walk of the natural order meets, from goTop until eof.
std::vector<std::uint32_t> filtered(const std::string& table, const std::string& filter) {
    DbfOptions options;
    options.mode = OpenMode::ReadOnly;
    auto t =
        DbfTable::open(std::string(KVO_TEST_DATA_DIR) + "/xbase/cdx/" + table + ".DBF", options);
    t->setFilter(filter);
    EXPECT_EQ(t->filter(), filter);
    std::vector<std::uint32_t> out;
    for (t->goTop(); !t->eof(); t->skip())
        out.push_back(t->recno());
    return out;
}

TEST(Filters, ConditionsOfTheBooksSelectTheRightRecords) {
    struct Case {
        const char* table;
        const char* filter;
        std::function<bool(const Values&)> condition;
    };
    // The lambdas read manifest columns by position and compare text as text. A date compares as
    // its yyyymmdd text, which matches the dtos applied to knzrdati in the filter.
    const std::vector<Case> cases = {
        {"POPA", "POPACTRL>\"0000\"", [](const Values& v) { return v[0] > "0000"; }},
        {"POPA", "POPACTRL<\"9999\".and.POPACTRL>\"0100\"",
         [](const Values& v) { return v[0] < "9999" && v[0] > "0100"; }},
        {"KNZR", "dtos(knzrdati)>=\"20240101\".and.KNZRZAPO>0",
         [](const Values& v) { return v[2] >= "20240101" && std::stod(v[3]) > 0; }},
    };
    for (const Case& c : cases) {
        const auto want = expected(c.table, c.condition);
        // A condition that selects nothing would let an empty filter result pass, so each case
        // must select something.
        EXPECT_FALSE(want.empty()) << c.filter;
        EXPECT_EQ(filtered(c.table, c.filter), want) << c.filter;
    }
}

TEST(Filters, BadConditionsAreInvalidQueryExpressionsAndBlankClears) {
    DbfOptions options;
    options.mode = OpenMode::ReadOnly;
    auto t = DbfTable::open(std::string(KVO_TEST_DATA_DIR) + "/xbase/cdx/RACN.DBF", options);
    // These are an unfinished comparison, an unknown field, a bare field, a bare sum and
    // unbalanced brackets; every one must raise the same message.
    for (const char* bad : {"RACNCTRL >", "NOSUCHFIELD = 1", "RACNCTRL", "RACNZNES + 1", "(("}) {
        try {
            t->setFilter(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Invalid Query Expression") << bad;
        }
    }
    t->setFilter("RACNZNES < 0");
    std::uint32_t negative = 0;
    for (t->goTop(); !t->eof(); t->skip())
        ++negative;
    // A filter of only spaces counts as none: it clears the filter, and filter() reports it as
    // empty.
    t->setFilter("   ");
    EXPECT_EQ(t->filter(), "");
    std::uint32_t all = 0;
    for (t->goTop(); !t->eof(); t->skip())
        ++all;
    EXPECT_LT(negative, all);
    EXPECT_EQ(all, 2000u - 15u);
}

}  // namespace
}  // namespace xbase
