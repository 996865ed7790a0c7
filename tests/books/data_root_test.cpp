// The books of a company, in both index kinds: every table opens through the engine with the
// records it should have, and every tag of every suite index file holds every record in key
// order.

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

// One instantiation: the company folder, the index kind the builder must derive from its
// extension, and the extension its index files carry.
struct KindCase {
    const char* folder;
    IndexKind kind;
    const char* extension;
};

class DataRootTest : public ::testing::TestWithParam<KindCase> {
  protected:
    // Only the folder is set, so facts and every other option keep the builder's defaults, the
    // same defaults the expected rows are computed from.
    static CompanyOptions options() {
        CompanyOptions o;
        o.folder = GetParam().folder;
        return o;
    }
};

TEST_P(DataRootTest, EveryTableAndTagHoldsItsRecordsInKeyOrder) {
    xbase::testing::TempDir dir(std::string("books-root-") + GetParam().extension);
    const auto companies = buildDataRoot(dir.path(), {options()});
    ASSERT_EQ(companies.size(), 1u);
    const BuiltCompany& company = companies[0];
    EXPECT_EQ(company.kind, GetParam().kind);
    // A default company gets one BuiltTable for each service table code, none left out and none
    // shared with the data root.
    EXPECT_EQ(company.tables.size(), serviceTableCodes().size());

    for (const std::string& code : serviceTableCodes()) {
        SCOPED_TRACE(code);
        const TableSchema schema = serviceSchema(code);
        const BuiltTable& built = company.tables.at(code);
        // With no inDataRoot option, every table lies in the company folder itself.
        EXPECT_EQ(built.table.parent_path(), company.folder);
        // Index files in lower case, the conversion table's own one in upper case.
        std::string ext = GetParam().extension;
        // For KVOKONV the expected extension becomes upper case, ".cdx" to ".CDX", while every
        // other table keeps the lower-case one.
        if (code == "KVOKONV") {
            std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        }
        EXPECT_EQ(built.index.filename().string(), schema.index.name + ext);
        // walkIndex verifies the index structure first and throws on damage, so the tag checks
        // below only see a sound file.
        const auto walk = walkIndex(built, schema, company.kind);
        // serviceRows with default CompanyFacts gives the same sample rows the builder wrote for
        // options().
        EXPECT_EQ(walk.records, serviceRows(code, CompanyFacts{}).size());
        ASSERT_EQ(walk.tags.size(), schema.index.tags.size());
        for (std::size_t t = 0; t < walk.tags.size(); ++t) {
            const auto& tag = walk.tags[t];
            SCOPED_TRACE(tag.name);
            EXPECT_EQ(tag.name, schema.index.tags[t].name);
            EXPECT_EQ(tag.keyExpression, schema.index.tags[t].keyExpression);
            // One key per record in every tag, so no tag skips records, and the keys compare in
            // ascending byte order.
            EXPECT_EQ(tag.keys.size(), walk.records);
            EXPECT_TRUE(std::is_sorted(tag.keys.begin(), tag.keys.end()));
        }
    }
}

TEST_P(DataRootTest, SpecialRecordsOfTheCompany) {
    xbase::testing::TempDir dir(std::string("books-special-") + GetParam().extension);
    const auto company = buildDataRoot(dir.path(), {options()}).at(0);
    const IndexKind kind = company.kind;

    const auto pers = readRecords(company.tables.at("PERS").table, serviceSchema("PERS"), kind);
    // The record with code "9999" must carry the tax number from the default facts.
    const auto self = std::find_if(pers.begin(), pers.end(),
                                   [](const auto& r) { return r.at("PERSCTRL") == "9999"; });
    ASSERT_NE(self, pers.end());
    EXPECT_EQ(self->at("PERSDAVS"), CompanyFacts{}.taxNumber);

    std::vector<std::string> partners;
    for (const auto& r :
         readRecords(company.tables.at("POPA").table, serviceSchema("POPA"), kind)) {
        partners.push_back(r.at("POPACTRL"));
    }
    // Leading blanks are trimmed by readRecords and trailing ones by getText, so the all-blank
    // code comes back as the empty string.
    EXPECT_NE(std::find(partners.begin(), partners.end(), ""), partners.end());  // "    "
    EXPECT_NE(std::find(partners.begin(), partners.end(), "0000"), partners.end());

    std::vector<std::string> materials;
    for (const auto& r :
         readRecords(company.tables.at("MATE").table, serviceSchema("MATE"), kind)) {
        materials.push_back(r.at("MATECTRL"));
    }
    // Inclusive bounds: nine material codes, 9981 to 9989, must each be present.
    for (int code = 9981; code <= 9989; ++code) {
        EXPECT_NE(std::find(materials.begin(), materials.end(), std::to_string(code)),
                  materials.end())
            << code;
    }
}

// Order 2 of the partners sorts by the Slovenian collation key: "Š" between "S" and "T".
TEST_P(DataRootTest, PartnerNameOrderFollowsTheCollationKey) {
    xbase::testing::TempDir dir(std::string("books-names-") + GetParam().extension);
    const auto company = buildDataRoot(dir.path(), {options()}).at(0);
    const TableSchema schema = serviceSchema("POPA");
    const auto records = readRecords(company.tables.at("POPA").table, schema, company.kind);
    const auto walk = walkIndex(company.tables.at("POPA"), schema, company.kind);
    std::vector<std::string> names;
    // Tag index 1 is the second order. Record numbers are 1-based and readRecords keeps deleted
    // records, so recno - 1 is the record's position in records.
    for (const std::uint32_t recno : walk.tags.at(1).recnos) {
        names.push_back(records.at(recno - 1).at("POPANAZI"));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpenhandel GmbH", "Gotovinski kupec",
                                        "Gradbeništvo Čuk s.p.", "Stranka brez šifre",
                                        "Škofjeloška pekarna d.o.o.", "Trgovina Lipa d.o.o."}));
}

// Test names come from the kind ("Cdx", "Nsx"), not from the folder name.
INSTANTIATE_TEST_SUITE_P(Kinds, DataRootTest,
                         ::testing::Values(KindCase{"ABC24._P", IndexKind::Cdx, ".cdx"},
                                           KindCase{"ABC24.P", IndexKind::Nsx, ".nsx"}),
                         [](const auto& p) {
                             return p.param.kind == IndexKind::Cdx ? std::string("Cdx")
                                                                   : std::string("Nsx");
                         });

}  // namespace
}  // namespace kvo::books
