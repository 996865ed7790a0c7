// The control totals of a transfer end to end: every kind's table in the run log with the sums
// read from the package equal to those written to the books, and a line the books do not get
// shown as a difference and an error line.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;
using test::readFile;

class ControlTotalsTest : public test::ImportTest {
  protected:
    void buildEveryKind(books::CompanyOptions options = {}) {
        buildBooks(std::move(options));
        switchOnEveryKind();
    }
    int importEveryKind(const fs::path& zip) {
        return import(zip, {"--answers", writeAnswers("statements ok from=01.01.2024\n")});
    }
    // The row of `figure` in the block of `kind`.
    std::string figureRow(const std::string& kind, const std::string& figure) {
        const std::string log = out.str();
        const auto block = log.find("(" + kind + ")\n");
        const auto at = log.find("\n  " + figure + " ", block);
        if (block == std::string::npos || at == std::string::npos)
            return "(no " + figure + " in " + kind + ")";
        return log.substr(at + 1, log.find('\n', at + 1) - at - 1);
    }
    static std::string row(const std::string& figure, const std::string& package,
                           const std::string& books) {
        std::string line = "  " + figure;
        line.resize(36 + 18 - package.size(), ' ');
        line += package;
        line.resize(line.size() + 18 - books.size(), ' ');
        return line + books;
    }
};

TEST_P(ControlTotalsTest, EveryKindSumsTheSameInThePackageAndInTheBooks) {
    buildEveryKind();
    EXPECT_EQ(importEveryKind(zipPackage()), 0) << err.str() << out.str();
    const std::pair<const char*, const char*> figures[] = {
        {"RACN", "RACNZNES"},    {"RACN", "osnova 9981"}, {"RACN", "DDV 9981"},
        {"RACN", "osnova 9982"}, {"RACN", "DDV 9982"},    {"STRO", "STROZNES"},
        {"PTNL", "PTNLZNES"},    {"PRED", "osnova 9981"}, {"DOBA", "DDV 9981"},
        {"TROS", "TRCAZNES"},    {"KNZR", "KNZRVBRE"},    {"KNZR", "KNZRVDOB"}};
    for (const auto& [kind, figure] : figures) {
        const std::string line = figureRow(kind, figure);
        EXPECT_EQ(line.find("RAZLIKA"), std::string::npos) << line;
        const auto books = line.find_last_of(' ');
        const auto package = line.find_last_of(' ', line.find_last_not_of(' ', books - 1));
        ASSERT_NE(package, std::string::npos) << line;
        EXPECT_EQ(line.substr(package + 1, line.find(' ', package + 1) - package - 1),
                  line.substr(books + 1))
            << line;
    }
    EXPECT_EQ(figureRow("RACN", "RACNZNES"), row("RACNZNES", "1.792,80", "1.792,80"));
    EXPECT_TRUE(logged("  Dokumenti, izbrani za prenos      3")) << out.str();
    EXPECT_TRUE(logged("  Prvi in zadnji dodani             240001 240003")) << out.str();
    EXPECT_EQ(out.str().find("Kontrolni seštevek"), std::string::npos);
    EXPECT_EQ(readFile(newestErrorLog()), "");
}

// Books holding excise records under a stock transfer's number do not get the package's
// records of that transfer: the books sum less than the package offered.
TEST_P(ControlTotalsTest, ALineTheBooksDoNotGetIsADifferenceAndAnErrorLine) {
    books::CompanyOptions books;
    books.extraRecords["TRCA"] = {
        {{"TRCACTRL", "000900"}, {"TRCADOKU", "S240001"}, {"TRCAINDX", "1"}, {"TRCAZNES", "1"}}};
    buildEveryKind(books);
    EXPECT_EQ(importEveryKind(zipPackage()), 1) << err.str() << out.str();
    EXPECT_EQ(figureRow("TROS", "TRCAZNES"), row("TRCAZNES", "19,68", "4,92") + "  RAZLIKA");
    const std::string line =
        "NAPAKA! Kontrolni seštevek TRCAZNES (preskladiščenja (TROS)) v "
        "knjigah 4,92, v paketu 19,68, razlika -14,76.";
    EXPECT_TRUE(logged(line)) << out.str();
    // The error list holds it, and no other kind differs.
    EXPECT_EQ(readFile(newestErrorLog()),
              "NAPAKA! Kontrolni se\x9atevek TRCAZNES (preskladi\x9a\xe8\x65nja (TROS)) v "
              "knjigah 4,92, v paketu 19,68, razlika -14,76.\r\n");
}

// A document refused with an error line is counted as refused, and its amounts are in neither
// sum: the refusal is no difference.
TEST_P(ControlTotalsTest, ARefusedDocumentIsCountedAndLeftOutOfBothSums) {
    books::CompanyOptions books;
    books.extraRecords["RACN"] = {{{"RACNCTRL", "240001"}, {"RACNDATU", "02.01.2024"}}};
    buildBooks(books);
    setting("RR_ORIGRACN", "1");
    EXPECT_EQ(import(zipPackage()), 1) << out.str();
    EXPECT_TRUE(logged("NAPAKA! Račun s številko 240001 že obstaja.")) << out.str();
    for (const char* line :
         {"  Dokumenti, izbrani za prenos      3", "  Dodani                            2",
          "  Zavrnjeni z napako                1",
          "  Prvi in zadnji dodani             240002 240003"}) {
        EXPECT_TRUE(logged(line)) << line << "\n" << out.str();
    }
    EXPECT_EQ(figureRow("RACN", "RACNZNES").find("RAZLIKA"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Kontrolni seštevek"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ControlTotalsTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
