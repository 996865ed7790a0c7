// The import run over one loaded company, as the wizard drives it: a reading phase that stops
// and a new run in the same session, and the transaction-type window asked for while the run
// adds documents.

#include "kvo/import/import_run.h"

#include <gtest/gtest.h>
#include <fstream>
#include <map>

#include "../../support/table_records.h"
#include "books/books_builder.h"
#include "books/package_archive.h"
#include "kvo/acquisition/company_check.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/company_load.h"
#include "kvo/ui/scripted_ui.h"
#include "xbase/io/process.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "Geslo-paketa-17ch";
const DecoderKey kKey{0x0A0B, 0x3C3D, 0x0707};

using test::Record;
using test::records;

// The client's transaction types and its invoices' document type, each converted to a code the
// service's books would not get by copying: a document carried without the conversions shows.
const std::vector<books::Row> kConversions = {
    {{"KVOCTRL", "VPRO"}, {"KVOSOUR", "01"}, {"KVODEST", "21"}},
    {{"KVOCTRL", "VPRO"}, {"KVOSOUR", "02"}, {"KVODEST", "22"}},
    {{"KVOCTRL", "VPRO"}, {"KVOSOUR", "10"}, {"KVODEST", "30"}},
    {{"KVOCTRL", "VPRO"}, {"KVOSOUR", "11"}, {"KVODEST", "31"}},
    {{"KVOCTRL", "VDOK"}, {"KVOSOUR", "IR"}, {"KVODEST", "RA"}},
};

// One company of the books with the conversions above, loaded as step 1 of the wizard loads
// it, and the client's package where its settings look.
class ImportRunTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        root = fs::temp_directory_path() /
               ("kvo-run-" + name + "-" + std::to_string(xbase::process::id()));
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "logs");
        books::CompanyOptions company;
        company.extraRecords["KVOKONV"] = kConversions;
        books::buildDataRoot(root / "area", {company});
        IniFile settings(companyDir() / "kvoini.dbf");
        settings.writeString("Setup", "izvor", root.string() + "/");
        settings.writeString("Setup", "imezipa", "paket.zip");
        settings.writeString("Setup", "FTPprenos", "0");

        session.env.dataRoot = normaliseArea((root / "area").string());
        session.env.tempDir = root / "tmp";
        selectCompany(session.env, "ABC24._P", session.company);
        ASSERT_TRUE(
            loadCompany(session.env, session.company, session.data, ui, xbase::Date::today()));
    }
    void TearDown() override {
        session.data.closeAllTables();
        if (!HasFailure())
            fs::remove_all(root);
    }

    fs::path companyDir() const { return root / "area" / "ABC24._P"; }
    fs::path zip() const { return root / "paket.zip"; }

    void writePackage(books::PackageOptions options = {}, const std::string& password = kPassword) {
        options.kind = books::indexKindOfFolder("ABC24._P");
        fs::remove_all(root / "client");
        books::buildClientPackage(root / "client", options);
        books::zipPackage(root / "client", zip(), password);
    }

    RunOptions options() const {
        RunOptions o;
        o.reading.tempDir = session.env.tempDir;
        o.reading.global.arhivGeslo = encodeString(kPassword, kKey);
        o.reading.global.kodSeme = kKey.seed;
        o.reading.global.kodMnozitelj = kKey.multiplier;
        o.reading.global.kodPristevek = kKey.addend;
        o.reading.today = xbase::Date::today();
        o.logFolder = root / "logs";
        return o;
    }

    std::vector<Record> invoices() { return records(companyDir() / "RACN.DBF"); }
    std::map<std::string, std::string> conversions(const std::string& kind) {
        std::map<std::string, std::string> out;
        for (const Record& r : records(companyDir() / "kvokonv.dbf", false)) {
            if (r.at("KVOCTRL") == kind)
                out[r.at("KVOSOUR")] = r.at("KVODEST");
        }
        return out;
    }

    fs::path root;
    Session session;
    ScriptedUi ui;
};

// What stops a reading phase before the books are opened, arranged over a good package.
struct ReadFailure {
    const char* name;
    std::function<void(ImportRunTest&)> arrange;
    std::string message;  // the first the user sees
};

void PrintTo(const ReadFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class RetryAfterAFailedRead : public ImportRunTest,
                              public ::testing::WithParamInterface<ReadFailure> {};

// The wizard stays on step 2 after a reading phase that stopped; the next "Beri podatke" is a
// new run over the same loaded company, and it must convert as the first run would have.
TEST_P(RetryAfterAFailedRead, TheNextRunConvertsTypesAsAFreshLoadWould) {
    GetParam().arrange(*this);
    {
        ImportRun failed(session, ui, nullptr, options());
        ASSERT_FALSE(failed.readingPhase());
    }
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().front(), GetParam().message);
    writePackage();
    ImportRun run(session, ui, nullptr, options());
    ASSERT_TRUE(run.readingPhase());
    run.addingPhase();
    ASSERT_EQ(run.phase(), RunPhase::Finished);

    // Every type the package uses has a conversion: nothing to ask, nothing stored anew.
    EXPECT_TRUE(ui.typeDialogs().empty());
    EXPECT_EQ(conversions("VPRO"), (std::map<std::string, std::string>{
                                       {"01", "21"}, {"02", "22"}, {"10", "30"}, {"11", "31"}}));
    const std::vector<Record> racn = invoices();
    ASSERT_EQ(racn.size(), 3u);
    for (const Record& r : racn) {
        EXPECT_EQ(r.at("RACNVRPR"), "21") << r.at("RACNCTRL");
        EXPECT_EQ(r.at("RACNVRPS"), "22") << r.at("RACNCTRL");
        EXPECT_EQ(r.at("RACNVDOK"), "RA") << r.at("RACNCTRL");
    }
    for (const Record& r : records(companyDir() / "STRO.DBF"))
        EXPECT_EQ(r.at("STROVRS1"), "30") << r.at("STROCTRL");
}

const std::string kMissing =
    "Ne najdem podatkov za prenos.\rIzberi ZIP datoteko, ki vsebuje podatke za prenos.";
const std::string kDamaged = "V arhivski datoteki so napake.\r\nPonovno prenesi podatke za prepis.";

INSTANTIATE_TEST_SUITE_P(
    Causes, RetryAfterAFailedRead,
    ::testing::Values(
        ReadFailure{"MissingArchive", [](ImportRunTest&) {}, kMissing},
        ReadFailure{"DamagedArchive",
                    [](ImportRunTest& fx) {
                        fx.writePackage();
                        // The entries' bytes from a third of the archive on.
                        std::fstream f(fx.zip(), std::ios::in | std::ios::out | std::ios::binary);
                        f.seekp(static_cast<std::streamoff>(fs::file_size(fx.zip())) / 3);
                        f << std::string(64, '\x5a');
                    },
                    kDamaged},
        ReadFailure{"WrongPassword", [](ImportRunTest& fx) { fx.writePackage({}, "drugo-geslo"); },
                    kDamaged},
        ReadFailure{"AnotherCompany",
                    [](ImportRunTest& fx) {
                        books::PackageOptions other;
                        other.facts.taxNumber = "87654321";
                        fx.writePackage(other);
                    },
                    kWrongCompanyMessage}),
    [](const ::testing::TestParamInfo<ReadFailure>& p) { return std::string(p.param.name); });

// A user who presses "Vrste prometov..." once the first invoice is in, and in the window that
// comes converts the client's "01" to "41".
class AskingUi : public ScriptedUi {
  public:
    void appendLog(const std::string& line) override {
        ScriptedUi::appendLog(line);
        if (line == "Dodan račun številka 240001")
            requestTransactionTypes();
    }
    bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) override {
        for (TransactionTypeRow& row : rows) {
            if (row.vproiz == "01")
                row.vprov = "41";
        }
        return ScriptedUi::editTransactionTypes(rows);
    }
};

// The window is served between two groups of documents: the documents written before it keep
// the conversion they had, those after it get the one stored, and the run goes on to its end.
TEST_F(ImportRunTest, TheTypeWindowAskedForWhileAddingConvertsTheDocumentsAfterIt) {
    writePackage();
    AskingUi asking;
    RunOptions o = options();
    o.batches.maxDocuments = 1;
    ImportRun run(session, asking, nullptr, o);
    ASSERT_TRUE(run.readingPhase());
    ASSERT_TRUE(asking.typeDialogs().empty());
    run.addingPhase();
    ASSERT_EQ(run.phase(), RunPhase::Finished);

    ASSERT_EQ(asking.typeDialogs().size(), 1u);
    const std::map<std::string, std::string> stored = conversions("VPRO");
    EXPECT_EQ(stored.at("01"), "41");
    std::map<std::string, Record> racn;
    for (const Record& r : invoices())
        racn[r.at("RACNCTRL")] = r;
    ASSERT_EQ(racn.size(), 3u);
    EXPECT_EQ(racn["240001"].at("RACNVRPR"), "21");
    EXPECT_EQ(racn["240001"].at("RACNVRPS"), "22");
    for (const char* number : {"240002", "240003"}) {
        EXPECT_EQ(racn[number].at("RACNVRPR"), "41") << number;
        EXPECT_EQ(racn[number].at("RACNVRPS"), stored.at("02")) << number;
    }
    // The received invoices come after the window and use what it stored.
    for (const Record& r : records(companyDir() / "STRO.DBF"))
        EXPECT_EQ(r.at("STROVRS1"), stored.at("10")) << r.at("STROCTRL");
    const auto summary = asking.callsOf(ScriptedUi::CallKind::ShowSummary);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_NE(summary[0].text.find("Računi : 3"), std::string::npos);
}

}  // namespace
}  // namespace kvo
