// The builder's options: where the shared tables go, what is left out, the variant fields,
// extra records, and the errors for options that name nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "../xbase/io/temp_dir.h"
#include "books/books_builder.h"
#include "books/schemas.h"
#include "index_walk.h"

namespace kvo::books {
namespace {

using testing::readRecords;
using testing::walkIndex;

// Returns the first record whose field equals value. If none matches, it throws with the field and
// value, so the test fails with a message instead of dereferencing end(). A record without the
// field makes at() throw.
const testing::Record& withField(const std::vector<testing::Record>& records,
                                 const std::string& field, const std::string& value) {
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const auto& r) { return r.at(field) == value; });
    if (it == records.end()) {
        throw std::runtime_error("no record with " + field + " " + value);
    }
    return *it;
}

TEST(BooksOptionsTest, IndexKindFollowsTheFolderExtension) {
    // Only the "._" extensions O, D, Z, B and P give Cdx, in either letter case. "._G", "._R", a
    // folder without a dot such as "X_P", a bare "P" and the empty name all give Nsx.
    const std::pair<const char*, IndexKind> cases[] = {
        {"ABC24._P", IndexKind::Cdx}, {"abc24._p", IndexKind::Cdx}, {"X._O", IndexKind::Cdx},
        {"X._D", IndexKind::Cdx},     {"X._Z", IndexKind::Cdx},     {"X._B", IndexKind::Cdx},
        {"ABC24.P", IndexKind::Nsx},  {"X._G", IndexKind::Nsx},     {"X._R", IndexKind::Nsx},
        {"X_P", IndexKind::Nsx},      {"P", IndexKind::Nsx},        {"", IndexKind::Nsx},
    };
    for (const auto& [folder, kind] : cases) {
        EXPECT_EQ(indexKindOfFolder(folder), kind) << folder;
    }
}

// Two companies share the partners, transaction types and cost centres of the data root; the
// second finds them there and builds none of its own.
TEST(BooksOptionsTest, SharedTablesInTheDataRoot) {
    xbase::testing::TempDir dir("books-shared");
    CompanyOptions first;
    first.folder = "FIRST24._P";
    first.inDataRoot = {"POPA", "VSTR", "ORGE"};
    // The second company copies the first, so both ask for the same three tables in the data root.
    CompanyOptions second = first;
    second.folder = "SECOND24._P";
    // This extra partner must not appear: the second company finds POPA already built and builds
    // none, which the row count below checks.
    second.extraRecords["POPA"] = {{{"POPACTRL", "0999"}, {"POPANAZI", "Ne sme biti"}}};
    const auto built = buildDataRoot(dir.path(), {first, second});

    for (const char* code : {"POPA", "VSTR", "ORGE"}) {
        SCOPED_TRACE(code);
        const TableSchema schema = serviceSchema(code);
        EXPECT_TRUE(std::filesystem::exists(dir / schema.fileName));
        for (const BuiltCompany& company : built) {
            EXPECT_FALSE(std::filesystem::exists(company.folder / schema.fileName));
            // Each company's BuiltTable points at the shared file, and an index file exists for
            // it.
            EXPECT_EQ(company.tables.at(code).table, dir / schema.fileName);
            EXPECT_TRUE(std::filesystem::exists(company.tables.at(code).index));
        }
    }
    // Both folders end in "._P", so the shared partners are read as Cdx.
    const auto partners = readRecords(dir / "POPA.DBF", serviceSchema("POPA"), IndexKind::Cdx);
    EXPECT_EQ(partners.size(), serviceRows("POPA", {}).size());
    // Tables not named in inDataRoot still go into each company's own folder.
    EXPECT_TRUE(std::filesystem::exists(built[1].folder / "PERS.DBF"));
}

TEST(BooksOptionsTest, OmittedTablesAndFieldsAndNoTaxNumber) {
    xbase::testing::TempDir dir("books-omit");
    CompanyOptions o;
    o.folder = "ABC24.P";
    // The lower-case "orge" still omits ORGE, so the table codes are matched without regard to
    // case.
    o.omitTables = {"TRCA", "orge"};
    o.omitFields = {"PERSFIR1", "RACNNGTX"};
    o.withTaxNumber = false;
    const BuiltCompany company = buildDataRoot(dir.path(), {o}).at(0);

    EXPECT_FALSE(company.tables.contains("TRCA"));
    EXPECT_FALSE(company.tables.contains("ORGE"));
    EXPECT_FALSE(std::filesystem::exists(company.folder / "TRCA.DBF"));
    EXPECT_FALSE(std::filesystem::exists(company.folder / "ORGE.DBF"));

    const auto pers =
        readRecords(company.tables.at("PERS").table, serviceSchema("PERS"), IndexKind::Nsx);
    const auto& self = withField(pers, "PERSCTRL", "9999");
    // With withTaxNumber off, the tax number field stays blank and reads back empty.
    EXPECT_EQ(self.at("PERSDAVS"), "");
    // The omitted field is absent from the table itself, so readRecords has no entry for it, while
    // PERSFIR2 is kept.
    EXPECT_FALSE(self.contains("PERSFIR1"));
    EXPECT_TRUE(self.contains("PERSFIR2"));
    const auto racn =
        readRecords(company.tables.at("RACN").table, serviceSchema("RACN"), IndexKind::Nsx);
    // RACN has no sample rows, and no extra ones are given here, so it reads back empty.
    EXPECT_TRUE(racn.empty());
}

TEST(BooksOptionsTest, OrganisationVariantFields) {
    xbase::testing::TempDir dir("books-variant");
    CompanyOptions o;
    o.facts.orgVariant = "0007";
    o.withOrgeVari = true;
    o.withVstrVari = true;
    const BuiltCompany company = buildDataRoot(dir.path(), {o}).at(0);

    // Both flags set, matching withOrgeVari and withVstrVari, so the tables are read with the
    // variant fields that were built.
    const SchemaVariant variant{true, true};
    const auto orge =
        readRecords(company.tables.at("ORGE").table, serviceSchema("ORGE", variant), company.kind);
    EXPECT_EQ(withField(orge, "ORGECTRL", "9999").at("ORGEVARI"), "0007");

    const TableSchema vstr = serviceSchema("VSTR", variant);
    const auto walk = walkIndex(company.tables.at("VSTR"), vstr, company.kind);
    ASSERT_EQ(walk.tags.size(), 1u);
    // With the variant, VSTRVARI is part of the single VSTR tag's key, between VSTRFIRM and
    // VSTROZNA.
    EXPECT_EQ(walk.tags[0].keyExpression, "VSTRFIRM+VSTRVARI+VSTROZNA+VSTRCTRL");
    EXPECT_TRUE(std::is_sorted(walk.tags[0].keys.begin(), walk.tags[0].keys.end()));
    // Some key holds the facts' orgVariant "0007", which shows the variant value went into the
    // index.
    EXPECT_NE(std::find(walk.tags[0].keys.begin(), walk.tags[0].keys.end(), "P0007P01"),
              walk.tags[0].keys.end());
}

TEST(BooksOptionsTest, ExtraRecordsGoInAfterTheSampleAndIntoEveryTag) {
    xbase::testing::TempDir dir("books-extra");
    CompanyOptions o;
    o.folder = "ABC24.P";
    o.extraRecords["RACN"] = {
        {{"RACNCTRL", "240015"},
         {"RACNDATU", "03.02.2024"},
         {"RACNPOPA", "0101"},
         {"RACNZNES", "120.50"},
         {"RACNSTRM", "0001"}},
        {{"RACNCTRL", "240120"}, {"RACNDATU", "01.01.2024"}, {"RACNPOPA", "0102"}},
    };
    const BuiltCompany company = buildDataRoot(dir.path(), {o}).at(0);
    const TableSchema schema = serviceSchema("RACN");
    const auto records = readRecords(company.tables.at("RACN").table, schema, company.kind);
    // Only the two extra records, since RACN has no sample rows; they are stored in the order
    // given.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("RACNDATU"), "03.02.2024");
    // Fields not given in an extra record are left empty, and numbers come back as written
    // ("120.50").
    EXPECT_EQ(records[0].at("RACNZNES"), "120.50");

    // By number 240015 sorts before 240120, giving 1, 2. By date 01.01.2024 comes before
    // 03.02.2024, giving 2, 1, so the date key must sort by year first rather than by the
    // "dd.mm.yyyy" text.
    const auto walk = walkIndex(company.tables.at("RACN"), schema, company.kind);
    EXPECT_EQ(walk.tags.at(0).recnos, (std::vector<std::uint32_t>{1, 2}));  // by number
    EXPECT_EQ(walk.tags.at(1).recnos, (std::vector<std::uint32_t>{2, 1}));  // by date
}

TEST(BooksOptionsTest, OptionsThatNameNothingAreRefused) {
    xbase::testing::TempDir dir("books-refused");
    struct Case {
        const char* what;
        CompanyOptions options;
    };
    std::vector<Case> cases(5);
    cases[0].what = "unknown table to omit";
    cases[0].options.omitTables = {"RACX"};
    cases[1].what = "table that cannot live in the data root";
    cases[1].options.inDataRoot = {"RACN"};
    cases[2].what = "extra record with an unknown field";
    cases[2].options.extraRecords["RACN"] = {{{"RACNXXXX", "1"}}};
    cases[3].what = "number that is not a number";
    // A comma decimal ("12,50") is refused rather than read as a number.
    cases[3].options.extraRecords["RACN"] = {{{"RACNZNES", "12,50"}}};
    cases[4].what = "date that is not a date";
    // An ISO date is refused; dates are given as "dd.mm.yyyy", as in the test above.
    cases[4].options.extraRecords["RACN"] = {{{"RACNDATU", "2024-01-31"}}};
    for (auto& c : cases) {
        // The case's position in the vector gives each case its own folder, "C0._P" to "C4._P", so
        // no two builds share a company folder under the one scratch directory.
        c.options.folder = std::string("C") + std::to_string(&c - cases.data()) + "._P";
        EXPECT_THROW(buildDataRoot(dir.path(), {c.options}), std::invalid_argument) << c.what;
    }
}

}  // namespace
}  // namespace kvo::books
