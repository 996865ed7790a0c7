// kvo-batch --all over an area of three companies: one whose package waits in its folder, one
// whose waiting package belongs to another company (the run stops), one with nothing waiting
// (left untouched). One line per company, each run's logs of its own, the worst status.

#include <gtest/gtest.h>

#include <sstream>

#include "batch/verbs.h"
#include "batch_test_support.h"
#include "books/books_builder.h"
#include "books/package_archive.h"
#include "import_fixture.h"
#include "kvo/settings/ini_file.h"

namespace kvo::batch::test {
namespace {

namespace fs = std::filesystem;

class ImportAllTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = prepareScratch("kvo-all-");
        std::vector<books::CompanyOptions> companies;
        for (const char* folder : {"ABC24._P", "NIC24.P", "TUJ24.P"}) {
            books::CompanyOptions c;
            c.folder = folder;
            companies.push_back(c);
        }
        books::buildDataRoot(root / "area", companies);
        waitingPackage("ABC24._P", {});
        books::PackageOptions other;
        other.facts.taxNumber = "87654321";
        waitingPackage("TUJ24.P", other);
        // NIC24.P takes its package from a folder that holds none.
        companySettings("NIC24.P", root / "in" / "NIC24.P");
        fs::create_directories(root / "in" / "NIC24.P");
    }
    void TearDown() override {
        test::restoreTempdir();
        if (!::testing::Test::HasFailure())
            fs::remove_all(root);
    }

    void companySettings(const std::string& folder, const fs::path& source) {
        IniFile settings(root / "area" / folder / "kvoini.dbf");
        settings.writeBool("Setup", "FTPprenos", false);
        settings.writeString("Setup", "izvor", source.string() + "/");
        settings.writeString("Setup", "imezipa", "paket.zip");
    }

    void waitingPackage(const std::string& folder, books::PackageOptions options) {
        options.kind = books::indexKindOfFolder(folder);
        const fs::path client = root / "client" / folder;
        books::buildClientPackage(client, options);
        fs::create_directories(root / "in" / folder);
        books::zipPackage(client, root / "in" / folder / "PAKET.ZIP", kPassword);
        companySettings(folder, root / "in" / folder);
    }

    int runAll() {
        out.str("");
        const Options options =
            parseOptions({"--all", "--area", (root / "area").string(), "--global-ini",
                          (root / "KVO.dbf").string(), "--log-dir", (root / "logs").string()});
        return importAll(options, root, out, err);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out_;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            out_.push_back(line);
        return out_;
    }

    std::size_t filesIn(const fs::path& folder, const std::string& prefix = "") {
        if (!fs::exists(folder))
            return 0;
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().rfind(prefix, 0) == 0;
        return n;
    }

    fs::path root;
    std::ostringstream out, err;
};

TEST_F(ImportAllTest, TransfersEveryWaitingCompanyAndReportsEach) {
    const auto before = fs::last_write_time(root / "area" / "NIC24.P" / "kvoini.dbf");
    const std::size_t filesBefore = filesIn(root / "area" / "NIC24.P");

    EXPECT_EQ(runAll(), 2) << out.str() << err.str();
    const auto printed = lines();
    ASSERT_EQ(printed.size(), 3u) << out.str();
    EXPECT_EQ(printed[0].rfind("ABC24._P: added ", 0), 0u) << printed[0];
    EXPECT_NE(printed[0].find("Računi : 3"), std::string::npos) << printed[0];
    EXPECT_EQ(printed[1], "NIC24.P: nothing waiting");
    EXPECT_EQ(printed[2], "TUJ24.P: stopped");

    EXPECT_EQ(records(root / "area" / "ABC24._P" / "RACN.DBF").size(), 3u);
    EXPECT_TRUE(records(root / "area" / "TUJ24.P" / "RACN.DBF").empty());
    // The run has its own two log files (a reading phase that stops writes none, nor leaves a
    // spool); the company with nothing waiting was not touched.
    EXPECT_EQ(filesIn(root / "logs" / "ABC24._P", "PRENOS_"), 2u);
    EXPECT_EQ(filesIn(root / "logs" / "ABC24._P", "ZAPIS_PRENOSA_"), 1u);
    EXPECT_EQ(filesIn(root / "logs" / "TUJ24.P"), 0u);
    EXPECT_EQ(filesIn(root / "logs" / "NIC24.P"), 0u);
    EXPECT_EQ(filesIn(root / "area" / "NIC24.P"), filesBefore);
    EXPECT_EQ(fs::last_write_time(root / "area" / "NIC24.P" / "kvoini.dbf"), before);

    // Again, without the foreign package: everything was transferred, nothing is added twice.
    fs::remove(root / "in" / "TUJ24.P" / "PAKET.ZIP");
    const int again = runAll();
    EXPECT_LE(again, 1) << out.str();
    const auto second = lines();
    ASSERT_EQ(second.size(), 3u) << out.str();
    EXPECT_EQ(second[0].rfind("ABC24._P: added 0", 0), 0u) << second[0];
    EXPECT_EQ(second[2], "TUJ24.P: nothing waiting");
    EXPECT_EQ(records(root / "area" / "ABC24._P" / "RACN.DBF").size(), 3u);
}

TEST(ImportAllOptions, RefusesACompanyOrPackage) {
    EXPECT_THROW(parseOptions({"--all", "--company", "ABC24._P"}), UsageError);
    EXPECT_THROW(parseOptions({"--all", "--zip", "paket.zip"}), UsageError);
    EXPECT_EQ(parseOptions({"--all", "--area", "x"}).verb, "all");
}

}  // namespace
}  // namespace kvo::batch::test
