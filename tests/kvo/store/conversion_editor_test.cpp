/*
 * Checks the conversion table editor for both index formats, with a built company per parameter.
 * It covers browsing one kind at a time, adding, saving, removing and changing destinations. It
 * also checks whether the editor leaves the table open, depending on who opened it. Edits made
 * while the run holds the table must reach the run's caches, and partnerInfoLine must format a
 * POPA record found by exact code. After editing, the index is checked by running the separate
 * xbase-tool verify command.
 */
#include "kvo/store/conversion_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../../support/child_process.h"
#include "books/books_builder.h"
#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

class ConversionEditorTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names contain '/', which would otherwise split the folder name into
        // subfolders.
        std::replace(name.begin(), name.end(), '/', '-');
        root = fs::temp_directory_path() / ("kvo-konved-" + name);
        fs::remove_all(root);
        books::CompanyOptions options;
        options.folder = GetParam();
        company = books::buildDataRoot(root, {options}).front();
        // Points the data module at the built folder and its index kind.
        dm.setCompany(root, company.folder, company.kind);
    }
    void TearDown() override {
        dm.closeAllTables();
        // A failed test keeps its folder for inspection.
        if (!HasFailure())
            fs::remove_all(root);
    }

    // The tool checks every tag of the conversion table's index against its records.
    void verifyIndex() {
        // The index file name follows the company's index kind.
        const std::string ext = company.kind == IndexKind::Cdx ? "cdx" : "nsx";
        // The tool is built from the build tree and must exit with 0 for the index to pass.
        EXPECT_EQ(
            test::runProgram(test::buildProgram(KVO_BINARY_DIR, "src/xbase/tool/xbase-tool"),
                             {"verify", xbase::utf8Of(company.folder / "kvokonv.dbf"), "--index",
                              xbase::utf8Of(company.folder / ("kvokonv." + ext)), "--kind", ext}),
            0);
    }

    // Each row becomes source>dest, so whole lists compare in one assertion.
    static std::vector<std::string> pairs(const std::vector<ConversionRow>& rows) {
        std::vector<std::string> out;
        for (const ConversionRow& r : rows)
            out.push_back(r.source + ">" + r.dest);
        return out;
    }

    fs::path root;
    books::BuiltCompany company;
    DataModule dm;
};

TEST_P(ConversionEditorTest, ShowsOneKindAndWritesThroughTheIndex) {
    {
        ConversionTable& konv = dm.conversion();
        konv.open(company.folder, company.kind);
        konv.addCode("POPA", "0200 ", "0101");
        konv.addCode("POPA", "0100 ", "0102");
        konv.addDocument("RACN", "240001", "240101", xbase::Date::fromYmd(2024, 1, 5));
        konv.addDocument("RACN", "240002", "240102", xbase::Date::fromYmd(2024, 1, 6));
        konv.addDocument("RACN", "240003", "240103", xbase::Date::fromYmd(2024, 1, 7));
        // Closing here means the editor below finds the table closed and must open it itself.
        konv.close();
    }
    {
        ConversionEditor editor(dm);
        // The editor opens the table when it is built and starts on POPA, with rows in source
        // order.
        EXPECT_TRUE(dm.conversion().isOpen());
        EXPECT_EQ(editor.kind(), "POPA");
        EXPECT_EQ(pairs(editor.rows()), (std::vector<std::string>{"0100>0102", "0200>0101"}));

        editor.showKind("MATE");
        EXPECT_TRUE(editor.rows().empty());
        // add returns the new record number and stamps today's date.
        const std::uint32_t added = editor.add("M-17", "000042");
        const auto mate = editor.rows();
        ASSERT_EQ(mate.size(), 1u);
        EXPECT_EQ(mate[0].recno, added);
        EXPECT_EQ(mate[0].date, xbase::Date::today());
        // What the material conversion looks up.
        EXPECT_EQ(dm.conversion().find("MATE", "M-17"), "000042");

        editor.showKind("RACN");
        auto racn = editor.rows();
        ASSERT_EQ(racn.size(), 3u);
        // save changes source and destination together. The old source 240001 is no longer found,
        // and the pair moves to the end of the source order.
        editor.save(racn[0].recno, "240009", "240109");
        EXPECT_EQ(dm.conversion().find("RACN", "240001"), std::nullopt);
        EXPECT_EQ(dm.conversion().find("RACN", "240009"), "240109");
        racn = editor.rows();
        EXPECT_EQ(pairs(racn),
                  (std::vector<std::string>{"240002>240102", "240003>240103", "240009>240109"}));
        // The next pair takes the deleted one's place; after the last, the one before.
        EXPECT_EQ(editor.remove(racn[1].recno), racn[2].recno);
        EXPECT_EQ(editor.remove(racn[2].recno), racn[0].recno);
        EXPECT_EQ(dm.conversion().find("RACN", "240003"), std::nullopt);
        // Removing the only remaining pair leaves nothing to show, which is answered with 0.
        EXPECT_EQ(editor.remove(racn[0].recno), 0u);
        EXPECT_TRUE(editor.rows().empty());

        editor.showKind("POPA");
        // setDestination changes only the destination, so the padded source still finds the pair.
        editor.setDestination(editor.rows()[0].recno, "0104");
        EXPECT_EQ(dm.conversion().find("POPA", "0100 "), "0104");
    }
    // Opened by the editor, so closed by it.
    EXPECT_FALSE(dm.conversion().isOpen());
    // After all the adds, moves and deletions, every index tag must still match the records.
    verifyIndex();
}

TEST_P(ConversionEditorTest, LeavesATableOpenedByTheRunOpenAndUnlimited) {
    // The run opens all tables first, so the table is not the editor's to close.
    dm.openAllTables();
    {
        ConversionEditor editor(dm);
        editor.showKind("PERS");
        editor.add("07", "0012");
    }
    ASSERT_TRUE(dm.conversion().isOpen());
    xbase::DbfTable& t = dm.conversion().table().table();
    // goTop still lands on a record after the editor has gone.
    t.goTop();
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(dm.conversion().find("PERS", "07"), "0012");
}

// With a package read, the run converts through the caches: a type pair added, changed or
// deleted by hand counts from the editor's closing on.
TEST_P(ConversionEditorTest, TypePairsEditedWhileTheRunHoldsTheTableReachTheCaches) {
    dm.openAllTables();
    {
        ConversionEditor editor(dm);
        editor.showKind("VPRO");
        editor.add("01", "41");
        const std::uint32_t second = editor.add("02", "42");
        // 10 is added as 10>50 and at once saved as 10>51, and the pair for 02 is removed.
        editor.save(editor.add("10", "50"), "10", "51");
        editor.remove(second);
    }
    // 01 maps to its new destination, 02 is unchanged because its pair was removed, and 10 gives
    // the saved 51, not 50.
    EXPECT_EQ(cnvvp(dm.caches(), "01"), "41");
    EXPECT_EQ(cnvvp(dm.caches(), "02"), "02");
    EXPECT_EQ(cnvvp(dm.caches(), "10"), "51");
}

TEST_P(ConversionEditorTest, PartnerInfoLineDescribesAnExactCodeOnly) {
    dm.openAllTables();
    xbase::IndexedTable& popa = dm.table(BookTable::Popa);
    // The line holds the DS and MS values, a carriage return, then name, street and place.
    EXPECT_EQ(partnerInfoLine(&popa, "0101"),
              "DS: SI45678912, MS: 1234567000, \rTrgovina Lipa d.o.o., Dunajska 101, Ljubljana");
    EXPECT_EQ(partnerInfoLine(&popa, "0102"),
              "DS: 56781234, MS: , \rGradbeništvo Čuk s.p., Kidričeva 7, Kranj");
    // The order is saved to show that lookups leave it unchanged.
    const std::size_t order = popa.currentOrder();
    // A prefix, an unknown code, an empty code and a longer code all give an empty line; only an
    // exact match counts.
    for (const char* missing : {"01", "0199", "", "01010"})
        EXPECT_EQ(partnerInfoLine(&popa, missing), "") << missing;
    EXPECT_EQ(popa.currentOrder(), order);
    // A null table gives an empty line.
    EXPECT_EQ(partnerInfoLine(nullptr, "0101"), "");
}

TEST_P(ConversionEditorTest, PartnerInfoLineUsesTheTwoNameLinesWhenTheFirstIsFilled) {
    books::CompanyOptions options;
    options.folder = GetParam();
    options.extraRecords["POPA"] = {{{"POPACTRL", "0150"},
                                     {"POPANAZI", "Kratko"},
                                     {"POPANAZ1", "  Prva vrstica "},
                                     {"POPANAZ2", "druga"},
                                     {"POPAULCA", "Cesta 1"},
                                     {"POPAKRAJ", "Celje"},
                                     {"POPADAVS", "11112222"}}};
    // The folder keeps its name, so the company set in SetUp still points at the rebuilt data.
    fs::remove_all(root);
    company = books::buildDataRoot(root, {options}).front();
    dm.openAllTables();
    // POPANAZ1 and POPANAZ2 are trimmed and joined with a blank in place of POPANAZI, so "  Prva
    // vrstica " and "druga" give "Prva vrstica druga".
    EXPECT_EQ(partnerInfoLine(&dm.table(BookTable::Popa), "0150"),
              "DS: 11112222, MS: , \rPrva vrstica druga, Cesta 1, Celje");
}

INSTANTIATE_TEST_SUITE_P(IndexKinds, ConversionEditorTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         [](const auto& kind) {
                             // Folders with ._ use CDX, as indexKindOf decides, so the suffix
                             // names the index kind.
                             return std::string(kind.param).find("._") != std::string::npos ? "Cdx"
                                                                                            : "Nsx";
                         });

}  // namespace
}  // namespace kvo
