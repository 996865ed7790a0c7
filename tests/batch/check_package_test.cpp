// kvo-batch --check-package end to end: a built data root, a zipped client package, the
// global settings with the encoded password; the company folder's bytes stay as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "batch/verbs.h"
#include "batch_test_support.h"
#include "books/books_builder.h"
#include "books/package_archive.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;

using test::kPassword;

// Maps each regular file under dir, keyed by its path relative to dir, to its full bytes.
// Comparing two such maps catches files that were added, removed or changed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), dir).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

struct Case {
    const char* folder;           // picks the index kind
    const char* clientTaxNumber;  // the package's PERS "9999"
    std::set<std::string> omit;   // tables left out of the package
    const char* password;         // the package's password
    // The exit status checkPackage must return: 0 for an accepted package, 2 for each refusing
    // case below.
    int status;
    // An empty message means nothing at all may be written to standard error.
    const char* message;  // on standard error
};

class CheckPackageTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { root = test::prepareScratch("kvo-check-"); }
    void TearDown() override {
        // Undoes the temporary-folder redirection that prepareScratch set up, before the folder it
        // pointed into is removed.
        test::restoreTempdir();
        fs::remove_all(root);
    }

    // Builds the client package in root/client with the case's tax number, the index kind its
    // folder name implies and the omitted tables. It then zips the package into root/paket.zip
    // under the case's password.
    fs::path zipPackage(const Case& c) {
        books::PackageOptions options;
        options.facts.taxNumber = c.clientTaxNumber;
        options.kind = books::indexKindOfFolder(c.folder);
        options.omitTables = c.omit;
        const fs::path client = root / "client";
        books::buildClientPackage(client, options);
        const fs::path zip = root / "paket.zip";
        books::zipPackage(client, zip, c.password);
        return zip;
    }

    int run(std::vector<std::string> args) {
        // The global ini points the session at the scratch KVO.dbf, where prepareScratch stored
        // the encoded package password.
        args.insert(args.end(), {"--global-ini", (root / "KVO.dbf").string()});
        const Options options = parseOptions(args);
        BatchSession session(out, err);
        startSession(session, options, root);
        return checkPackage(session, options, out);
    }

    fs::path root;
    std::ostringstream out, err;
};

TEST_P(CheckPackageTest, ChecksThePackageAndLeavesTheBooks) {
    const Case& c = GetParam();
    books::CompanyOptions company;
    company.folder = c.folder;
    const auto built = books::buildDataRoot(root / "area", {company});
    const fs::path zip = zipPackage(c);
    // Taken after the package is built and before the run, so any difference in the later snapshot
    // can only come from checkPackage.
    const auto before = snapshot(built.at(0).folder);

    EXPECT_EQ(run({"--check-package", "--company", c.folder, "--zip", zip.string()}), c.status)
        << err.str();
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(snapshot(built.at(0).folder), before);
    const std::string log = out.str();
    // rfind at position 0 checks that the log starts with the company line, whether the check
    // passes or fails.
    EXPECT_EQ(log.rfind(std::string("Dodajanje podatkov za uporabnika ") + c.folder + "\n", 0), 0u)
        << log;
    // The decoded password must not appear in the log in any case.
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    if (c.status == 0) {
        EXPECT_NE(log.find("Kontrola zapisa...\nRazširjanje podatkov...\n"), std::string::npos);
        EXPECT_NE(log.find("Indeksiranje prebranih podatkov.\nPERS\n"), std::string::npos);
        EXPECT_NE(log.find("POPA 100%\n"), std::string::npos);
        const std::string ext =
            books::indexKindOfFolder(c.folder) == IndexKind::Cdx ? ".CDX" : ".NSX";
        // Indexing is written under root/tmp, where the temporary folder was redirected. The index
        // extension follows the company folder's kind.
        EXPECT_TRUE(fs::exists(root / "tmp" / c.folder / ("popa" + ext)));
    }
}

// There are five cases: a good package for the CDX company and one for the NSX company, a package
// whose client tax number differs, one zipped with the wrong password, and one missing PERS. Each
// of the last three exits with 2.
INSTANTIATE_TEST_SUITE_P(
    Packages, CheckPackageTest,
    ::testing::Values(Case{"ABC24._P", "12345678", {}, "Geslo-paketa-17ch", 0, ""},
                      Case{"ABC24.P", "12345678", {}, "Geslo-paketa-17ch", 0, ""},
                      Case{"ABC24._P",
                           "87654321",
                           {},
                           "Geslo-paketa-17ch",
                           2,
                           "NAPAKA! Prebrani podatki ne pripadajo izbrani firmi.\n"},
                      Case{"ABC24._P",
                           "12345678",
                           {},
                           "napacno",
                           2,
                           "V arhivski datoteki so napake.\nPonovno prenesi podatke za prepis.\n"
                           "Podatkov ne morem dodati.\n"},
                      Case{"ABC24._P",
                           "12345678",
                           {"PERS"},
                           "Geslo-paketa-17ch",
                           2,
                           "Podatkov ne morem dodati.\n"}),
    [](const ::testing::TestParamInfo<Case>& p) {
        // A folder name containing "._" marks CDX and any other marks NSX. Appending the index
        // keeps the names unique, for example Cdx0, Nsx1, Cdx2.
        return std::string(p.param.folder).find("._") != std::string::npos
                   ? "Cdx" + std::to_string(p.index)
                   : "Nsx" + std::to_string(p.index);
    });

// --check-package alone is rejected. Once a company is given, the verb parses as check-package.
TEST(CheckPackageOptions, NeedsACompany) {
    EXPECT_THROW(parseOptions({"--check-package"}), UsageError);
    EXPECT_EQ(parseOptions({"--check-package", "--company", "A._P"}).verb, "check-package");
}

}  // namespace
}  // namespace kvo::batch
