/*
 * Drives retrievePackage with a fake download callback and a scripted UI, checking which archive
 * ends up unpacked. Candidates are the downloaded one in the temp folder, the base-named one at
 * the location, a case-insensitive match of the configured name, or one picked in a file dialog.
 * The fixture points a RetrievalInput at a temporary izvor folder and records each DownloadRequest
 * the callback gets. It can also write a zip to the requested target. derivedZipName, which
 * proposes the dialog's name, is checked on its own.
 */
#include "kvo/acquisition/package_retrieval.h"

#include <gtest/gtest.h>

#include "kvo/settings/company_settings.h"
#include "kvo/ui/scripted_ui.h"
#include "zip_fixtures.h"

namespace kvo {
namespace {

using Kind = ScriptedUi::CallKind;
// The same text writes the test zips and is the archive password of the input, so unpacking
// succeeds only when they match.
const std::string kPassword = "retrieval-test";

class PackageRetrievalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(izvor());
        std::filesystem::create_directories(tmp_.path() / "temp");
        input_.location = {izvor(), "FIRMAP.ZIP"};
        input_.serviceTaxNumber = "12345678";
        input_.baseName = "87654321A";
        input_.tempDir = tmp_.path() / "temp";
        input_.unpackDir = tmp_.path() / "temp" / "FIRMA.P";
        input_.archivePassword = kPassword;
    }

    std::filesystem::path izvor() const { return tmp_.path() / "izvor"; }
    void writePackage(const std::filesystem::path& file, const std::string& pers) {
        // One PERS.DBF entry holding the given text, written with kPassword, so unpackedPers()
        // shows which archive was used.
        test::writeZipWithLibzip(file, {{"PERS.DBF", pers, false, true, {}}}, kPassword);
    }

    // A download that answers `ok`, writing the package first when `write` is set.
    RetrievalResult retrieve(bool ok = false, bool write = false) {
        // The callback's answer is independent of whether it wrote a file, and each request is
        // kept for inspection.
        return retrievePackage(input_, ui_, [&](const DownloadRequest& r) {
            requests_.push_back(r);
            if (write)
                writePackage(r.target, "downloaded");
            return ok;
        });
    }

    std::string unpackedPers() { return test::readFile(input_.unpackDir / "PERS.DBF"); }

    test::TempDir tmp_;
    RetrievalInput input_;
    ScriptedUi ui_;
    std::vector<DownloadRequest> requests_;
};

TEST_F(PackageRetrievalTest, DownloadedPackageIsUsedFromTheTemporaryFolder) {
    // A local archive under the configured name exists, yet the downloaded one must be preferred.
    writePackage(izvor() / "FIRMAP.ZIP", "local");
    const RetrievalResult r = retrieve(true, true);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].serviceTaxNumber, "12345678");
    EXPECT_EQ(requests_[0].baseName, "87654321A");
    // The download target is the temp folder plus base name plus ".ZIP", and the result's location
    // is switched to it.
    EXPECT_EQ(requests_[0].target, input_.tempDir / "87654321A.ZIP");
    EXPECT_TRUE(r.unpacked);
    EXPECT_EQ(r.location.izvor, input_.tempDir);
    EXPECT_EQ(r.location.imezipa, "87654321A.ZIP");
    EXPECT_EQ(unpackedPers(), "downloaded");
    EXPECT_EQ(ui_.calls().front().call, Kind::ShowRunLog);
    EXPECT_TRUE(ui_.callsOf(Kind::ChooseArchive).empty());
}

TEST_F(PackageRetrievalTest, FailedDownloadFallsBackToTheBaseNameAtTheLocation) {
    writePackage(izvor() / "87654321A.ZIP", "already here");
    RetrievalResult r = retrieve(false);
    EXPECT_TRUE(r.unpacked);
    EXPECT_EQ(r.location.izvor, izvor());
    EXPECT_EQ(unpackedPers(), "already here");

    // Nothing there: no file dialog on the download path, nothing found.
    std::filesystem::remove(izvor() / "87654321A.ZIP");
    ui_ = ScriptedUi();
    r = retrieve(false);
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.unpacked);
    EXPECT_TRUE(ui_.callsOf(Kind::ChooseArchive).empty());
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(PackageRetrievalTest, WithoutDownloadTheLocationIsUsedFoundWithoutRegardToCase) {
    // Both a download flag with no service tax number and a cleared download flag skip the
    // callback, even though it would succeed. The lower-case file still matches the configured
    // FIRMAP.ZIP.
    for (const bool noServiceTax : {true, false}) {
        input_.ftpPrenos = noServiceTax;
        input_.serviceTaxNumber = noServiceTax ? "" : "12345678";
        writePackage(izvor() / "firmap.zip", "local");
        ui_ = ScriptedUi();
        const RetrievalResult r = retrieve(true, true);
        EXPECT_TRUE(requests_.empty());
        EXPECT_TRUE(r.unpacked);
        EXPECT_EQ(unpackedPers(), "local");
        EXPECT_TRUE(ui_.callsOf(Kind::ShowRunLog).empty());
    }
}

TEST_F(PackageRetrievalTest, MissingArchiveAsksForAFile) {
    // With download off and no archive in izvor, the not-found message comes first, then the file
    // dialog.
    input_.ftpPrenos = false;
    const auto other = tmp_.path() / "other";
    std::filesystem::create_directories(other);
    writePackage(other / "FIRMAP.ZIP", "same name elsewhere");
    writePackage(other / "NOVO.ZIP", "new name");

    struct Case {
        const char* label;
        std::optional<std::filesystem::path> pick;
        std::optional<bool> rememberAnswer;  // the OK/Cancel question, when it is asked
        bool unpacked;
        bool remembered;
    };
    // Cancelling leaves the location at izvor and unpacks nothing. The configured name in another
    // folder asks no question. A new name asks OK/Cancel and is remembered only on OK.
    const Case cases[] = {
        {"cancelled", std::nullopt, std::nullopt, false, false},
        {"same name in another folder", other / "FIRMAP.ZIP", std::nullopt, true, false},
        {"new name, remember", other / "NOVO.ZIP", true, true, true},
        {"new name, do not remember", other / "NOVO.ZIP", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui_ = ScriptedUi();
        ui_.queueArchive(c.pick);
        if (c.rememberAnswer)
            ui_.queueAnswer(*c.rememberAnswer);
        const RetrievalResult r = retrieve();
        EXPECT_EQ(ui_.messages().front(), kPackageNotFoundMessage);
        const auto asked = ui_.callsOf(Kind::ChooseArchive);
        ASSERT_EQ(asked.size(), 1u);
        // The dialog opens in izvor and proposes the configured archive name.
        EXPECT_EQ(asked[0].choice->startFolder, izvor());
        EXPECT_EQ(asked[0].choice->proposedName, "FIRMAP.ZIP");
        EXPECT_EQ(asked[0].choice->filter, "ZIP datoteka|*.ZIP");
        EXPECT_EQ(asked[0].choice->defaultExtension, "*.ZIP");
        const auto questions = ui_.callsOf(Kind::AskOkCancel);
        EXPECT_EQ(questions.size(), c.rememberAnswer ? 1u : 0u);
        if (!questions.empty()) {
            EXPECT_EQ(questions[0].caption, kRememberNameCaption);
            EXPECT_EQ(questions[0].text, kRememberNameQuestion);
        }
        // No queued answer is left over, so the question was asked exactly when a case queued one.
        EXPECT_EQ(ui_.unusedAnswers(), 0u);
        EXPECT_EQ(r.unpacked, c.unpacked);
        EXPECT_EQ(r.remember.has_value(), c.remembered);
        if (c.pick) {
            EXPECT_EQ(r.location.izvor, other);
            EXPECT_EQ(r.location.imezipa, c.pick->filename().string());
        } else {
            EXPECT_EQ(r.location.izvor, izvor());
        }
        if (c.remembered) {
            EXPECT_EQ(r.remember->izvor, other);
            EXPECT_EQ(r.remember->imezipa, "NOVO.ZIP");
        }
    }
}

// The retrieval proposes the archive name the company load derives: one routine for both.
TEST(DefaultArchiveName, FromTheCompanyFolderName) {
    // Blanks around the name are trimmed. A name without a dot keeps its first eight characters
    // plus ".ZIP", except "FIRMA", which comes back as is. For ".P" the dot is dropped and ".ZIP"
    // appended, as "FIRMA.P" to "FIRMAP.ZIP" shows. "AB._P" is returned unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"ABCDEFGHIJ", "ABCDEFGH.ZIP"},
        {"ABCDEFGHIJKL", "ABCDEFGH.ZIP"},
        {"FIRMA.P", "FIRMAP.ZIP"},
        {"AB.P", "ABP.ZIP"},
        {"AB._P", "AB._P"},
        {"  FIRMA.P  ", "FIRMAP.ZIP"},
        {"FIRMA", "FIRMA"},
        {"ABCDEFG.P", "ABCDEFGP.ZIP"},
    };
    for (const auto& [folder, name] : cases)
        EXPECT_EQ(derivedZipName(folder), name) << folder;
}

}  // namespace
}  // namespace kvo
