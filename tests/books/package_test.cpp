// The client's package: the tables the import reads, the company record that proves the
// package belongs to the company, and the tags the reading phase builds.

#include <gtest/gtest.h>

#include <algorithm>

#include "../xbase/io/temp_dir.h"
#include "books/books_builder.h"
#include "books/schemas.h"
#include "index_walk.h"

namespace kvo::books {
namespace {

using testing::readRecords;
using testing::walkIndex;

// Parameterised by index kind, so each test runs once for CDX and once for NSX through the
// instantiation below.
class PackageTest : public ::testing::TestWithParam<IndexKind> {};

TEST_P(PackageTest, ImportTagsHoldEveryRecordInKeyOrder) {
    // Each kind builds into its own temporary directory name, so the two runs never share files.
    xbase::testing::TempDir dir(GetParam() == IndexKind::Cdx ? "books-pkg-cdx" : "books-pkg-nsx");
    PackageOptions o;
    o.kind = GetParam();
    // Indexes are built only on request: the company-record test leaves this unset and finds PERS
    // with an empty index.
    o.buildIndexes = true;
    const auto tables = buildClientPackage(dir.path(), o);
    ASSERT_EQ(tables.size(), clientTableCodes().size());

    const SchemaVariant variant{true, true};
    // Each table has exactly one tag, and walking it must yield one key per record, in ascending
    // order.
    for (const auto& [code, built] : tables) {
        SCOPED_TRACE(code);
        const TableSchema schema = clientSchema(code, variant);
        ASSERT_EQ(schema.index.tags.size(), 1u);
        const auto walk = walkIndex(built, schema, GetParam());
        EXPECT_GT(walk.records, 0u);
        ASSERT_EQ(walk.tags.size(), 1u);
        EXPECT_EQ(walk.tags[0].name, schema.index.tags[0].name);
        EXPECT_EQ(walk.tags[0].keys.size(), walk.records);
        EXPECT_TRUE(std::is_sorted(walk.tags[0].keys.begin(), walk.tags[0].keys.end()));
    }

    // Invoice lines in number, then line order.
    const auto racp = walkIndex(tables.at("RACP"), clientSchema("RACP", variant), GetParam());
    EXPECT_EQ(racp.tags[0].keys.front(), "240001    1");
    EXPECT_EQ(racp.tags[0].keys.back(), "240003    1");
}

TEST_P(PackageTest, CompanyRecordCarriesTheCompanysTaxNumber) {
    xbase::testing::TempDir dir(GetParam() == IndexKind::Cdx ? "books-pkgco-cdx"
                                                             : "books-pkgco-nsx");
    PackageOptions o;
    o.kind = GetParam();
    o.facts.taxNumber = "87654321";
    // Omitted tables are absent from the returned map and are not written to disk; both are
    // checked below.
    o.omitTables = {"KNZR", "PTXT"};
    const auto tables = buildClientPackage(dir.path(), o);
    EXPECT_FALSE(tables.contains("KNZR"));
    EXPECT_FALSE(std::filesystem::exists(dir / "KNZR.DBF"));
    EXPECT_TRUE(tables.at("PERS").index.empty());

    const auto pers = readRecords(tables.at("PERS").table, clientSchema("PERS"), GetParam());
    // The record whose PERSCTRL is "9999" is the company's own record.
    const auto self = std::find_if(pers.begin(), pers.end(),
                                   [](const auto& r) { return r.at("PERSCTRL") == "9999"; });
    ASSERT_NE(self, pers.end());
    EXPECT_EQ(self->at("PERSDAVS"), "87654321");
    // The date is not set in the options, so it comes from the builder's default facts.
    EXPECT_EQ(self->at("PERSDOKSFD"), "01.01.2024");
}

// The name generator gives the two instances the readable suffixes Cdx and Nsx.
INSTANTIATE_TEST_SUITE_P(Kinds, PackageTest, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         [](const auto& p) {
                             return p.param == IndexKind::Cdx ? std::string("Cdx")
                                                              : std::string("Nsx");
                         });

// The client's tables lack what only the import writes, so copies by name cannot bring it.
TEST(PackageSchemaTest, ClientTablesLackImportOnlyFields) {
    for (const std::string& code : clientTableCodes()) {
        for (const auto& field : clientSchema(code).fields) {
            // Drops the four-letter table prefix, so for example "RACPKNJI" is checked as "KNJI".
            const std::string tail = field.name.substr(4);
            EXPECT_TRUE(tail != "KNJI" && tail != "AZUR" && tail != "MKVO" && tail != "SYXD" &&
                        tail != "SYXT")
                << field.name;
        }
    }
    EXPECT_EQ(clientSchema("VSTR", {true, true}).index.tags.at(0).keyExpression,
              "VSTRFIRM+VSTROZNA+VSTRCTRL");
}

}  // namespace
}  // namespace kvo::books
