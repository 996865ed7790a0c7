/*
 * Drives the list-companies and show-company verbs end to end against a data root built afresh for
 * each test. The fixture builds area1 with one default company and area2 with a bare XYZ.O folder,
 * names both in VESTRAN and clears TIRENA. run parses the arguments, starts a session rooted at
 * the scratch folder and dispatches on the parsed verb, with output gathered in out and err. The
 * tests check the area listing, the JSON context of a loaded company, a refusal's status and
 * message, and that parseOptions throws UsageError on malformed command lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/verbs.h"
#include "books/books_builder.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;

class BatchVerbsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kvo-batch-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        books::buildDataRoot(root / "area1", {books::CompanyOptions{}});
        fs::create_directories(root / "area2" / "XYZ.O");
        // The blank before area1 and the " ;" between the entries are kept on purpose: the
        // expected listing shows both areas normalised, so the entries must come out with the
        // blanks trimmed.
        xbase::process::setEnvironmentVariable(
            "VESTRAN", " " + xbase::utf8Of(root / "area1") + " ;" + xbase::utf8Of(root / "area2"));
        xbase::process::setEnvironmentVariable("TIRENA", std::nullopt);
    }
    void TearDown() override { fs::remove_all(root); }

    int run(std::vector<std::string> args) {
        args.push_back("--global-ini");
        args.push_back((root / "KVO.dbf").string());
        const Options options = parseOptions(args);
        BatchSession session(out, err);
        startSession(session, options, root);
        // Every verb other than list-companies goes to showCompany.
        if (options.verb == "list-companies")
            return listCompanies(session, options, out);
        return showCompany(session, options, out);
    }

    fs::path root;
    std::ostringstream out, err;
};

TEST_F(BatchVerbsTest, ListsAreasAndTheCompaniesOfTheChosenOne) {
    EXPECT_EQ(run({"--list-companies"}), 0);
    const std::string area1 = normaliseArea((root / "area1").string());
    const std::string area2 = normaliseArea((root / "area2").string());
    // The asterisk marks the chosen area. With no --area the first one is starred and its company
    // is listed, followed by "SKUPNO" padded with spaces.
    EXPECT_EQ(out.str(), "area*: " + area1 + "\narea: " + area2 + "\nABC24._P\nSKUPNO    \n");
    // Clears out so that the second run's listing is compared on its own.
    out.str("");
    EXPECT_EQ(run({"--list-companies", "--area", (root / "area2").string()}), 0);
    EXPECT_EQ(out.str(), "area: " + area1 + "\narea*: " + area2 + "\nXYZ.O\nSKUPNO    \n");
}

TEST_F(BatchVerbsTest, ShowCompanyLoadsItAndPrintsTheContext) {
    // The lower-case name still loads ABC24._P, so the company lookup ignores case.
    ASSERT_EQ(run({"--show-company", "abc24._p"}), 0) << err.str();
    const auto json = nlohmann::json::parse(out.str());
    EXPECT_EQ(json["ZipName"], "ABC24._P");
    EXPECT_EQ(json["IndexKind"], ".CDX");
    EXPECT_EQ(json["NewCompanyFile"], true);
    EXPECT_EQ(json["tFirma"]["taxNumber"], "12345678");
    EXPECT_EQ(json["settings"]["racn"], true);
    EXPECT_EQ(json["settings"]["D_RACN"], "");
    EXPECT_EQ(json["settings"]["RR_VPR"], "  ");
}

TEST_F(BatchVerbsTest, ARefusalPrintsTheMessageAndExitsTwo) {
    // XYZ.O is an empty folder, so loading it refuses with the partner-data message and exit
    // status 2.
    EXPECT_EQ(run({"--show-company", "XYZ.O", "--area", (root / "area2").string()}), 2);
    EXPECT_EQ(err.str(), "Ne najdem podatkov o poslovnih partnerjih.\n");
}

TEST(BatchOptionsTest, RejectsBadCommandLines) {
    EXPECT_THROW(parseOptions({}), UsageError);
    EXPECT_THROW(parseOptions({"--show-company"}), UsageError);
    EXPECT_THROW(parseOptions({"--list-companies", "--bogus"}), UsageError);
    EXPECT_THROW(parseOptions({"--list-companies", "--area"}), UsageError);
    EXPECT_EQ(parseOptions({"--show-company", "A.P", "--area", "/x"}).verbArgument, "A.P");
}

}  // namespace
}  // namespace kvo::batch
