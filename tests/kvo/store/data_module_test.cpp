/*
 * Tests DataModule against companies that books::buildDataRoot writes into a fresh scratch folder
 * for each test, run once for each company folder kind given by the test parameter. After
 * setCompany, openAllTables opens every book table and the conversion table. Opening removes
 * partners with a blank code and filters out code "0000". Tables the company lacks come from the
 * data root. A missing index throws before anything is written. A separate test checks how
 * readCompanyRecord builds name lines from a hand-made PERS table.
 */
#include "kvo/store/data_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "books/books_builder.h"
#include "xbase/error.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

// Folder named after the running test. Parameterized test names carry a '/' before the parameter's
// name, which is replaced so the folder is one level deep. Leftovers from an earlier run are
// removed first.
fs::path scratch() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const fs::path dir = fs::temp_directory_path() / ("kvo-dm-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The parameter is the company folder name, and the instantiation below names the two runs Cdx and
// Nsx.
class DataModuleTest : public ::testing::TestWithParam<const char*> {
  protected:
    // Tables are closed before their folder is removed, so no file in it is still held open.
    void TearDown() override {
        dm.closeAllTables();
        fs::remove_all(root);
    }
    // The folder always comes from the parameter. buildDataRoot gets a one-company list, so
    // front() is that company.
    books::BuiltCompany build(books::CompanyOptions options) {
        options.folder = GetParam();
        return books::buildDataRoot(root, {options}).front();
    }
    void choose(const books::BuiltCompany& company) {
        dm.setCompany(root, company.folder, company.kind);
    }

    // gtest builds a new fixture for every test, so each test gets its own emptied folder.
    fs::path root = scratch();
    DataModule dm;
};

TEST_P(DataModuleTest, OpeningRemovesBlankPartnersAndHidesCodeZero) {
    const auto company = build({});
    choose(company);
    dm.openAllTables();
    xbase::IndexedTable& popa = dm.table(BookTable::Popa);
    // After opening, the partner table is expected in its second order and the listed tables in
    // their first.
    EXPECT_EQ(popa.currentOrder(), 2u);
    xbase::DbfTable& t = popa.table();
    std::vector<std::string> codes;
    for (t.goTop(); !t.eof(); t.next())
        codes.push_back(t.getPaddedText(t.fieldPos("POPACTRL")));
    // Walking the visible records finds neither the blank code nor "0000".
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "    "), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "0000"), 0);
    EXPECT_FALSE(codes.empty());
    // The blank partner is gone for good, the "0000" one only hidden.
    t.setFilter("");
    // With the filter cleared and deleted records hidden, a seek in order 1 tells a filtered
    // record (still found) from a deleted one (not found).
    t.setShowDeleted(false);
    popa.setOrder(std::size_t{1});
    EXPECT_TRUE(t.seek("0000"));
    EXPECT_FALSE(t.seek("    "));
    // Each of these seven tables is open in its first order after openAllTables.
    for (BookTable b : {BookTable::Pers, BookTable::Racn, BookTable::Racp, BookTable::Ptxt,
                        BookTable::Mate, BookTable::Vstr, BookTable::Orge}) {
        EXPECT_TRUE(dm.isOpen(b)) << bookTableCode(b);
        EXPECT_EQ(dm.table(b).currentOrder(), 1u) << bookTableCode(b);
    }
    EXPECT_TRUE(dm.conversion().isOpen());
    // closeAllTables also closes the conversion table.
    dm.closeAllTables();
    EXPECT_FALSE(dm.isOpen(BookTable::Popa));
    EXPECT_FALSE(dm.conversion().isOpen());
}

TEST_P(DataModuleTest, SharedTablesComeFromTheDataRootWhenTheCompanyHasNone) {
    books::CompanyOptions options;
    // These three tables exist only in the data root, so folderOf answers the root for them and
    // the company folder for the others.
    options.inDataRoot = {"POPA", "VSTR", "ORGE"};
    options.withOrgeVari = true;
    options.facts.orgVariant = "0007";
    const auto company = build(options);
    choose(company);
    EXPECT_EQ(dm.folderOf(BookTable::Popa), root);
    EXPECT_EQ(dm.folderOf(BookTable::Vstr), root);
    EXPECT_EQ(dm.folderOf(BookTable::Racn), company.folder);
    dm.openAllTables();
    EXPECT_EQ(dm.orgVariant(), "0007");
}

TEST_P(DataModuleTest, CompanyRecordAndMissingVariant) {
    const auto company = build({});
    choose(company);
    // getfirmadata works before openAllTables and leaves PERS open, as the check below shows.
    const CompanyRecord firm = dm.getfirmadata();
    EXPECT_EQ(firm.name1, "Mizarstvo Kovač d.o.o.");
    EXPECT_EQ(firm.taxNumber, "12345678");
    EXPECT_EQ(firm.postAndPlace, "1000 Ljubljana");
    EXPECT_TRUE(dm.isOpen(BookTable::Pers));
    dm.openAllTables();
    // Without an organisation variant the answer is four blanks, not an empty string.
    EXPECT_EQ(dm.orgVariant(), "    ");
}

TEST_P(DataModuleTest, AMissingIndexFileIsTheEnginesErrorAndChangesNothing) {
    const auto company = build({});
    choose(company);
    // The RACN index is removed after setCompany, so only openAllTables meets the gap.
    fs::remove(company.tables.at("RACN").index);
    EXPECT_THROW(dm.openAllTables(), xbase::Error);
    dm.closeAllTables();
    // The partner with the blank code is still there: nothing was written.
    auto popa = xbase::DbfTable::open(company.tables.at("POPA").table);
    bool blankPartner = false;
    for (popa->goTop(); !popa->eof(); popa->next()) {
        blankPartner |= popa->getPaddedText(popa->fieldPos("POPACTRL")) == "    ";
    }
    EXPECT_TRUE(blankPartner);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataModuleTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         [](const auto& kind) {
                             // Test names use the index kind rather than the folder name.
                             return std::string(kind.param) == "ABC24._P" ? "Cdx" : "Nsx";
                         });

TEST(CompanyRecordTest, NameLinesAndSoleTraders) {
    const fs::path dir = scratch();
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::Exclusive;
    // PERS fields are reached below by position starting at 1: 1 PERSFIRM up to 7 PERSISSP.
    // PERSDAVS is left unset.
    auto t = xbase::DbfTable::create(dir / "PERS.DBF",
                                     {{"PERSFIRM", 'C', 30, 0},
                                      {"PERSFIR1", 'C', 30, 0},
                                      {"PERSFIR2", 'C', 30, 0},
                                      {"PERSFOZN", 'C', 1, 0},
                                      {"PERSPRII", 'C', 20, 0},
                                      {"PERSIMEE", 'C', 20, 0},
                                      {"PERSISSP", 'C', 1, 0},
                                      {"PERSDAVS", 'C', 8, 0}},
                                     options);
    struct Case {
        const char *firm, *fir1, *fir2, *kind, *issp;
        const char *name1, *name2, *owner;
    };
    // Each case appends a record, and readCompanyRecord reads the current one. A non-blank second
    // or third name line replaces the first field. Kind "O" puts surname, first name and " s.p."
    // into name2; PERSISSP "N" drops the suffix. Kind "Z" puts that text into owner instead. For
    // example "Firma" with kind "O" and a blank PERSISSP gives name1 "Firma" and name2 "Novak
    // Janez s.p.".
    for (const Case c : {
             Case{"Firma", "", "", "P", "", "Firma", "", ""},
             Case{"", "Prva", "Druga", "P", "", "Prva", "Druga", ""},
             Case{"Firma", "Prva", "", "P", "", "Prva", "", ""},
             Case{"Firma", "", "", "O", "", "Firma", "Novak Janez s.p.", ""},
             Case{"Firma", "", "", "O", "N", "Firma", "Novak Janez", ""},
             Case{"", "Prva", "Druga", "Z", "", "Prva", "Druga", "Novak Janez s.p."},
         }) {
        t->append();
        t->setText(1, c.firm);
        t->setText(2, c.fir1);
        t->setText(3, c.fir2);
        t->setText(4, c.kind);
        t->setText(5, "Novak");
        t->setText(6, "Janez");
        t->setText(7, c.issp);
        t->commit();
        const CompanyRecord r = readCompanyRecord(*t);
        EXPECT_EQ(r.name1, c.name1) << c.firm << "/" << c.fir1;
        EXPECT_EQ(r.name2, c.name2) << c.firm << "/" << c.fir1;
        EXPECT_EQ(r.owner, c.owner) << c.firm << "/" << c.fir1;
    }
    // The table is released before its folder is removed.
    t.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvo
