// kvo-batch --dry-run end to end: the whole transfer into a scratch copy of the books, with
// every file of the data area and the global settings left as they were, log files of its own,
// and a report that the real transfer then bears out.

#include <regex>

#include "import_fixture.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;
using test::readFile;

class DryRunTest : public test::ImportTest {
  protected:
    // Books with every kind of document switched on.
    void buildEveryKind(books::CompanyOptions options = {}) {
        buildBooks(std::move(options));
        switchOnEveryKind();
    }
    std::vector<std::string> withStatements(std::vector<std::string> more = {}) {
        more.insert(more.end(), {"--answers", writeAnswers("statements ok from=01.01.2024\n")});
        return more;
    }

    // Every file of the data area and the global settings file, by path, with its bytes.
    std::map<std::string, std::string> areaFiles() {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root / "area")) {
            if (e.is_regular_file())
                files[e.path().string()] = readFile(e.path());
        }
        files["KVO.dbf"] = readFile(root / "KVO.dbf");
        return files;
    }

    std::vector<std::string> logNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root / "logs"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // What a run printed from its control totals to the end of its summary.
    static std::string totalsAndSummary(const std::string& log) {
        const auto from = log.find("Kontrolni seštevki prenosa\n");
        const auto last = log.find("Stroškovna mesta : ");
        if (from == std::string::npos || last == std::string::npos)
            return "(missing)\n" + log;
        return log.substr(from, log.find('\n', last) - from);
    }
};

TEST_P(DryRunTest, LeavesEveryFileOfTheAreaAndTheSettingsAsTheyWere) {
    buildEveryKind();
    const fs::path zip = zipPackage();
    const auto before = areaFiles();

    EXPECT_EQ(import(zip, withStatements({"--dry-run"})), 0) << err.str() << out.str();
    EXPECT_TRUE(logged("Dodan račun številka 240003")) << out.str();
    EXPECT_EQ(areaFiles(), before);
    // Its two log files, named as a dry run's, and no scratch area left behind.
    const auto names = logNames();
    ASSERT_EQ(names.size(), 2u);
    const std::regex dryRunLog("POSKUS_PRENOS_(NAPAKE_)?[0-9]{14}\\.log");
    for (const std::string& name : names)
        EXPECT_TRUE(std::regex_match(name, dryRunLog)) << name;
    EXPECT_NE(readFile(root / "logs" / names[0]).find("Kontrolni se\x9atevki prenosa\r\n"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(root / "tmp") ||
                !fs::exists(root / "tmp" / ("kvo-poskus-" + std::to_string(xbase::process::id()))));

    // The company's first transfer still to come: the dry run did not take its place.
    EXPECT_EQ(table("RACN.DBF").size(), 0u);
}

TEST_P(DryRunTest, ItsReportIsWhatTheTransferThenDoes) {
    buildEveryKind();
    const fs::path zip = zipPackage();
    const auto partnerCodes = [this] {
        std::set<std::string> codes;
        for (const test::Record& r : table("POPA.DBF"))
            codes.insert(r.at("POPACTRL") + " " + r.at("POPANAZI"));
        return codes;
    };
    const std::set<std::string> partners = partnerCodes();

    EXPECT_EQ(import(zip, withStatements({"--dry-run"})), 0) << err.str() << out.str();
    const std::string dry = out.str();
    EXPECT_NE(dry.find("Prenos bi dodal:\n  stroškovna mesta (ORGE): 1 (0003 - 0003)"),
              std::string::npos)
        << dry;
    EXPECT_NE(dry.find("  izdani računi (RACN): 3 (240001 - 240003), preskočenih 0, "
                       "zavrnjenih 0\n"),
              std::string::npos)
        << dry;
    EXPECT_NE(dry.find("Napake (0)\n"), std::string::npos) << dry;

    EXPECT_EQ(import(zip, withStatements()), 0) << err.str() << out.str();
    const std::string real = out.str();
    // Counts, numbers and sums of every kind, and the summary, as the dry run had them.
    EXPECT_EQ(totalsAndSummary(real), totalsAndSummary(dry));
    // The partners it named are those the transfer added, under the same codes.
    std::set<std::string> added;
    for (const std::string& partner : partnerCodes()) {
        if (!partners.count(partner))
            added.insert(partner);
    }
    EXPECT_EQ(added.size(), 2u);
    EXPECT_NE(dry.find("Novi poslovni partnerji (2):\n"), std::string::npos) << dry;
    for (const std::string& partner : added)
        EXPECT_NE(dry.find("\n  " + partner + "\n"), std::string::npos) << partner;

    // After the transfer a dry run finds everything transferred.
    EXPECT_EQ(import(zip, withStatements({"--dry-run"})), 0) << err.str() << out.str();
    EXPECT_NE(out.str().find("  izdani računi (RACN): 0, "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Novi poslovni partnerji (0)\n"), std::string::npos) << out.str();
}

// The partner list the company shares from the data root is copied too: the new partners go
// into the copy, the shared list stays as it was.
TEST_P(DryRunTest, ASharedPartnerListInTheDataRootStaysAsItWas) {
    books::CompanyOptions books;
    books.inDataRoot = {"POPA"};
    buildEveryKind(books);
    ASSERT_TRUE(fs::exists(root / "area" / "POPA.DBF"));
    const fs::path zip = zipPackage();
    const auto before = areaFiles();
    EXPECT_EQ(import(zip, withStatements({"--dry-run"})), 0) << err.str() << out.str();
    EXPECT_EQ(areaFiles(), before);
    EXPECT_NE(out.str().find("Novi poslovni partnerji (2):\n"), std::string::npos) << out.str();
}

TEST(DryRunOptionsTest, GoesWithTheImportOnly) {
    EXPECT_EQ(parseOptions({"--company", "ABC24._P", "--dry-run"}).verb, "import");
    EXPECT_THROW(parseOptions({"--list-companies", "--dry-run"}), UsageError);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DryRunTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
