// The reading phase over built books and a zipped client package: run log order, the
// package's tables prepared, and every refusal with the company folder left as it was.

#include "kvo/acquisition/reading_phase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "books/books_builder.h"
#include "kvo/acquisition/reading_settings_dialog.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/store/company_load.h"
#include "kvo/ui/scripted_ui.h"
#include "zip_fixtures.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUi::CallKind;

// run() encodes this with kKey into the request's global settings, and the phase must decode it
// back to open the package.
const std::string kPassword = "Geslo-paketa-17ch";
// These are the seed, multiplier and addend of the string encoding, copied field by field into the
// request's global settings.
const DecoderKey kKey{0x1234, 0x5A5B, 0x0101};
// A fixed date here and a fixed time in run() make the transfer-date run-log line exactly
// 15.03.2024 14:30:05.
const xbase::Date kToday = xbase::Date::fromYmd(2024, 3, 15);

// Every file below `dir` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by relative path, so equal snapshots mean no file was added, removed or rewritten.
    std::map<std::string, std::string> files;
    for (const std::string& name : test::listFiles(dir))
        files[name] = test::readFile(dir / name);
    return files;
}

class ReadingPhaseTest : public ::testing::Test {
  public:
    // Builds a data root holding one company and reproduces what the company load leaves behind.
    // selectCompany fills ctx_, and then the settings, tax number, source folder and archive name
    // are set directly. before_ is taken last, so only the phase's own writes can differ from it.
    void loadCompanyOf(const std::string& folder) {
        books::CompanyOptions company;
        company.folder = folder;
        books::buildDataRoot(area(), {company});
        env_.dataRoot = normaliseArea(area().string());
        env_.tempDir = tmp_.path() / "temp";
        // What the company load leaves in the context (the load itself is the store's).
        selectCompany(env_, folder, ctx_);
        ctx_.settings = CompanySettings(derivedZipName(folder), 2024);
        ctx_.firma.taxNumber = "12345678";
        ctx_.sourceDir = izvor().string() + "/";
        ctx_.zipName = "PAKET.ZIP";
        fs::create_directories(izvor());
        before_ = snapshot(ctx_.companyDir);
    }
    void SetUp() override { loadCompanyOf("ABC24._P"); }

    fs::path area() const { return tmp_.path() / "area"; }
    fs::path izvor() const { return tmp_.path() / "izvor"; }
    fs::path unpackDir() const { return env_.tempDir / "ABC24._P"; }

    // Writes the client's tables and zips them into izvor/PAKET.ZIP with `password`.
    void writePackage(books::PackageOptions options = {}, const std::string& password = kPassword,
                      const std::function<void(const fs::path&)>& alter = {}) {
        // The package's indexes are built in the company's index kind.
        options.kind = ctx_.indexKind;
        const fs::path folder = tmp_.path() / "client";
        // Clears the previous package's tables, since tests that loop write several packages in
        // turn.
        fs::remove_all(folder);
        books::buildClientPackage(folder, options);
        if (alter)
            alter(folder);
        fs::remove(izvor() / "PAKET.ZIP");  // zip adds to an existing archive
        // Files are zipped in listFiles order, the same order in which the good-package test
        // expects the entry lines.
        test::writeZipWithInfoZip(izvor() / "PAKET.ZIP", folder, test::listFiles(folder), password);
    }

    ReadingPhaseResult run() {
        ReadingPhaseRequest request;
        request.tempDir = env_.tempDir;
        // Only the encoded password travels in the request; the phase decodes it with the three
        // key parts set below.
        request.global.arhivGeslo = encodeString(kPassword, kKey);
        request.global.kodSeme = kKey.seed;
        request.global.kodMnozitelj = kKey.multiplier;
        request.global.kodPristevek = kKey.addend;
        request.today = kToday;
        request.time = "14:30:05";
        // Counts the calls and returns false, so no package arrives by download and the archive
        // must come from izvor.
        request.download = [this](const DownloadRequest&) {
            ++downloads_;
            return false;
        };
        return runReadingPhase(ctx_, request, ui_);
    }

    void expectBooksUnchanged() { EXPECT_EQ(snapshot(ctx_.companyDir), before_); }

    test::TempDir tmp_;
    Environment env_;
    CompanyContext ctx_;
    ScriptedUi ui_;
    int downloads_ = 0;
    std::map<std::string, std::string> before_;
};

TEST_F(ReadingPhaseTest, AGoodPackageIsUnpackedIndexedAndProven) {
    writePackage();
    const ReadingPhaseResult r = run();
    ASSERT_TRUE(r.read) << (ui_.messages().empty() ? "" : ui_.messages().front());
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(downloads_, 0);

    // The header, the transfer date and a blank line come first. Then come the checking and
    // extraction lines, and one line per packaged file through entryLogName.
    std::vector<std::string> expected = {"Dodajanje podatkov za uporabnika ABC24._P",
                                         "Datum prenosa: 15.03.2024 14:30:05", "",
                                         "Kontrola zapisa...", "Razširjanje podatkov..."};
    for (const std::string& name : test::listFiles(tmp_.path() / "client"))
        expected.push_back(entryLogName(name));
    // Indexing reports each table at 100%, with ORGE appearing twice, and ends with a blank line.
    for (const char* line : {"Podatki so prebrani iz arhiva.",
                             "Obdelava podatkov...",
                             "",
                             "Indeksiranje prebranih podatkov.",
                             "PERS 100%",
                             "POPA 100%",
                             "RACN 100%",
                             "RACP 100%",
                             "ORGE 100%",
                             "PRAC 100%",
                             "PRAP 100%",
                             "TRCA 100%",
                             "STRO 100%",
                             "PTNL 100%",
                             "KNZR 100%",
                             "PTXT 100%",
                             "MATE 100%",
                             "VSTR 100%",
                             "ORGE 100%",
                             ""})
        expected.emplace_back(line);
    EXPECT_EQ(ui_.runLog(), expected);

    // Each table's line is appended with its code and then replaced in place by progress.
    std::vector<std::string> appended, replaced;
    // Appended texts of four characters are the table codes, and their count of 15 matches the
    // indexing lines above, counting ORGE twice. The rfind at position 0 below is a prefix test on
    // the first replacement.
    for (const auto& c : ui_.calls()) {
        if (c.call == Kind::AppendLog && c.text.size() == 4)
            appended.push_back(c.text);
        if (c.call == Kind::ReplaceLastLog)
            replaced.push_back(c.text);
    }
    EXPECT_EQ(appended.front(), "PERS");
    EXPECT_EQ(appended.size(), 15u);
    ASSERT_FALSE(replaced.empty());
    EXPECT_EQ(replaced.front().rfind("PERS ", 0), 0u);
    // The status label names each table while it is worked on and is emptied afterwards.
    const auto statuses = ui_.callsOf(Kind::StatusText);
    ASSERT_GE(statuses.size(), 2u);
    // The second-to-last status names the final table, ORGE, and the last one empties the label.
    EXPECT_EQ(statuses[statuses.size() - 2].text, "ORGE");
    EXPECT_EQ(statuses.back().text, "");

    // These values come from the records that buildClientPackage writes by default.
    EXPECT_EQ(r.marks.persfozn, "P");
    EXPECT_EQ(r.marks.persindi, "1");
    EXPECT_EQ(r.numbering.persdoksfa, "2");
    EXPECT_EQ(r.numbering.persdoksfd, xbase::Date::fromYmd(2024, 1, 1));
    EXPECT_TRUE(r.materials);
    EXPECT_TRUE(r.errors.empty());

    // Order 1 of every table is its one tag, on the first record.
    ASSERT_TRUE(r.tables);
    // For each table checked, order 1 is current and carries the spec's tag. The record pointer is
    // on the first record, because going to the top leaves recno unchanged.
    for (SourceTable t : {SourceTable::Pers, SourceTable::Racp, SourceTable::Knzr,
                          SourceTable::Vstr, SourceTable::Orge}) {
        ASSERT_TRUE(r.tables->isOpen(t)) << sourceTableSpec(t).code;
        auto& table = r.tables->table(t);
        EXPECT_EQ(table.currentOrder(), 1u);
        EXPECT_EQ(table.orderAt(1)->tagName(), sourceTableSpec(t).tag);
        const std::uint32_t at = table.table().recno();
        table.table().goTop();
        EXPECT_EQ(at, table.table().recno()) << sourceTableSpec(t).code;
    }
    // Seeking through the active order finds a key of the built PERS records, so the prepared
    // index is usable.
    EXPECT_TRUE(r.tables->table(SourceTable::Pers).table().seek("9999"));
    expectBooksUnchanged();
    EXPECT_EQ(ctx_.zipName, "PAKET.ZIP");
}

TEST_F(ReadingPhaseTest, AnOldStructuralIndexInThePackageIsRebuilt) {
    books::PackageOptions options;
    options.buildIndexes = true;
    writePackage(options, kPassword, [](const fs::path& folder) {
        // The header says PERS has a structural index; the package's copy is deleted unread.
        std::fstream f(folder / "PERS.DBF", std::ios::in | std::ios::out | std::ios::binary);
        // Byte 28 of a DBF header is the table flags byte, and bit 0 set means a structural index
        // exists. The byte is read, ORed and written back so the other flag bits are kept.
        f.seekg(28);
        char flags = 0;
        f.read(&flags, 1);
        flags = static_cast<char>(flags | 1);
        f.seekp(28);
        f.write(&flags, 1);
    });
    const ReadingPhaseResult r = run();
    ASSERT_TRUE(r.read) << (ui_.messages().empty() ? "" : ui_.messages().front());
    // Order 1 of PERS is the freshly built PERSCTRL tag.
    EXPECT_EQ(r.tables->table(SourceTable::Pers).orderAt(1)->tagName(), "PERSCTRL");
}

// A refusal: the messages shown, the error list, nothing open and the books as they were.
struct Refusal {
    const char* name;
    std::function<void(ReadingPhaseTest&)> arrange;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
};

// Inherits SetUp, so every parameter starts from a fresh company and a fresh snapshot.
class ReadingPhaseRefusalTest : public ReadingPhaseTest,
                                public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReadingPhaseRefusalTest, RefusesWithTheMessageAndLeavesTheBooks) {
    GetParam().arrange(*this);
    const ReadingPhaseResult r = run();
    EXPECT_FALSE(r.read);
    EXPECT_FALSE(r.tables);
    EXPECT_EQ(ui_.messages(), GetParam().messages);
    EXPECT_EQ(r.errors, GetParam().errors);
    expectBooksUnchanged();
}

// Messages are compared byte for byte, line breaks included; the no-archive message below uses a
// lone \r.
const std::string kDamaged = "V arhivski datoteki so napake.\r\nPonovno prenesi podatke za prepis.";
const std::string kWrong = "NAPAKA! Prebrani podatki ne pripadajo izbrani firmi.";

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingPhaseRefusalTest,
    ::testing::Values(
        Refusal{"WrongPassword",
                [](ReadingPhaseTest& fx) { fx.writePackage({}, "drugo-geslo"); },
                {kDamaged, "Podatkov ne morem dodati."},
                {}},
        Refusal{"DamagedEntry",
                [](ReadingPhaseTest& fx) {
                    // Same corruption as in the unpacker tests: one byte in the middle of
                    // POPA.DBF's stored data, upper-cased here as the builder names it.
                    fx.writePackage();
                    const fs::path zip = fx.izvor() / "PAKET.ZIP";
                    std::string bytes = test::readFile(zip);
                    const test::EntryBytes at = test::findEntryBytes(bytes, "POPA.DBF");
                    bytes[at.offset + at.length / 2] ^= 0x55;
                    test::writeFile(zip, bytes);
                },
                {kDamaged, "Podatkov ne morem dodati."},
                {}},
        Refusal{"NoArchive",
                [](ReadingPhaseTest&) {},
                {"Ne najdem podatkov za prenos.\rIzberi ZIP datoteko, ki vsebuje podatke za "
                 "prenos.",
                 "Podatkov ne morem dodati."},
                {}},
        Refusal{"MissingPers",
                [](ReadingPhaseTest& fx) {
                    // Without PERS, only the general message appears, with no damaged-archive
                    // message before it.
                    books::PackageOptions o;
                    o.omitTables = {"PERS"};
                    fx.writePackage(o);
                },
                {"Podatkov ne morem dodati."},
                {}},
        Refusal{"AnotherCompany",
                [](ReadingPhaseTest& fx) {
                    books::PackageOptions o;
                    // A tax number other than ctx_.firma.taxNumber: the company mismatch is both
                    // shown and listed in r.errors.
                    o.facts.taxNumber = "87654321";
                    fx.writePackage(o);
                },
                {kWrong},
                {kWrong}},
        Refusal{"NoCompanyRecord",
                [](ReadingPhaseTest& fx) {
                    books::PackageOptions o;
                    // A package with no records gives the same mismatch as a foreign tax number.
                    o.withRecords = false;
                    fx.writePackage(o);
                },
                {kWrong},
                {kWrong}}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST_F(ReadingPhaseTest, AMissingPartnerTableStopsWithTheEnginesError) {
    books::PackageOptions o;
    o.omitTables = {"POPA"};
    writePackage(o);
    const ReadingPhaseResult r = run();
    EXPECT_FALSE(r.read);
    // Exactly one message appears: an Error that names POPA.DBF.
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_NE(ui_.messages()[0].find("POPA.DBF"), std::string::npos) << ui_.messages()[0];
    EXPECT_EQ(ui_.callsOf(Kind::Message)[0].kind, MessageKind::Error);
    // PERS was indexed before the phase stopped at POPA.
    EXPECT_EQ(ui_.runLog().back(), "POPA");
    expectBooksUnchanged();
}

TEST_F(ReadingPhaseTest, KindsWithoutTheirTablesAreSwitchedOff) {
    // All eight kinds are switched on first, so every false below comes from a missing table.
    for (const char* key : {"racn", "stro", "ptnl", "knzr", "pred", "doba", "orge", "trca"})
        ctx_.settings.set(key, true);
    struct Case {
        std::set<std::string> omit;
        KindSwitches expected;
    };
    // For example, omitting PTXT turns off knzr only, and omitting PRAC and PRAP turns off pred,
    // doba and trca. The last case also clears materials because MATE is missing.
    const Case cases[] = {
        {{}, {true, true, true, true, true, true, true, true}},
        {{"PTXT"}, {true, true, true, false, true, true, true, true}},
        {{"PRAC", "PRAP"}, {true, true, true, true, false, false, true, false}},
        {{"TRCA"}, {true, true, true, true, true, true, true, false}},
        {{"RACN", "RACP", "STRO", "PTNL", "ORGE", "MATE"},
         {false, false, false, true, true, true, false, true}},
    };
    // The cases run in turn on the same context. knzr is off in the PTXT case and on again in the
    // next, so each run starts from the switches set above.
    for (const Case& c : cases) {
        books::PackageOptions o;
        o.omitTables = c.omit;
        writePackage(o);
        const ReadingPhaseResult r = run();
        ASSERT_TRUE(r.read);
        const KindSwitches& k = r.kinds;
        const KindSwitches& e = c.expected;
        // Compared as vectors so that a failure shows all eight switches at once.
        EXPECT_EQ(
            std::vector<bool>({k.racn, k.stro, k.ptnl, k.knzr, k.pred, k.doba, k.orge, k.trca}),
            std::vector<bool>({e.racn, e.stro, e.ptnl, e.knzr, e.pred, e.doba, e.orge, e.trca}))
            << "omitting " << c.omit.size() << " tables";
        EXPECT_EQ(r.materials, c.omit.count("MATE") == 0);
    }
    expectBooksUnchanged();
}

TEST_F(ReadingPhaseTest, TheReadingSettingsConfirmedAreWhereTheNextPhaseLooks) {
    writePackage();
    const fs::path other = tmp_.path() / "drugje";
    fs::create_directories(other);
    fs::rename(izvor() / "PAKET.ZIP", other / "DRUGI.ZIP");
    // The dialog starts from the loaded source folder and archive name. Accepting new values
    // writes them to ctx_ and to kvoini.dbf.
    ReadingSettings values = readingDialogValues(ctx_);
    EXPECT_EQ(values.izvor, izvor().string() + "/");
    EXPECT_EQ(values.imezipa, "PAKET.ZIP");
    values.izvor = other.string();
    values.imezipa = "DRUGI.ZIP";
    values.ftpPrenos = false;
    IniFile companyFile(fs::path(ctx_.companyDir) / "kvoini.dbf");
    acceptReadingSettings(values, ctx_, companyFile);

    // No company load in between: the phase finds the archive there without asking.
    const ReadingPhaseResult r = run();
    ASSERT_TRUE(r.read) << (ui_.messages().empty() ? "" : ui_.messages().front());
    // There is no archive chooser call: the accepted folder and name are used as they are.
    EXPECT_TRUE(ui_.callsOf(Kind::ChooseArchive).empty());
    EXPECT_EQ(ctx_.zipName, "DRUGI.ZIP");
    EXPECT_EQ(ctx_.sourceDir, withTrailingSeparator(other.string()));
    const IniFile reread(fs::path(ctx_.companyDir) / "kvoini.dbf");
    EXPECT_EQ(reread.readString("Setup", "Imezipa"), "DRUGI.ZIP");
}

TEST_F(ReadingPhaseTest, TheRememberedArchiveIsWrittenEvenWhenTheUnpackingFails) {
    writePackage();
    const fs::path other = tmp_.path() / "drugje";
    fs::create_directories(other);
    fs::rename(izvor() / "PAKET.ZIP", other / "NOVO.ZIP");
    // Queued UI answers: the moved archive is chosen, then yes to remembering it. unusedAnswers
    // being 0 shows the question was asked.
    ui_.queueArchive(other / "NOVO.ZIP");
    ui_.queueAnswer(true);  // remember the new name
    // The unpack folder cannot be made: its parent is a file.
    test::writeFile(env_.tempDir, "not a folder");
    const ReadingPhaseResult r = run();
    EXPECT_FALSE(r.read);
    EXPECT_EQ(ui_.unusedAnswers(), 0u);
    const IniFile companyFile(fs::path(ctx_.companyDir) / "kvoini.dbf");
    // The remembered name and folder reach both the company file and ctx_.settings, even though
    // the phase fails.
    EXPECT_EQ(companyFile.readString("Setup", "imezipa"), "NOVO.ZIP");
    EXPECT_EQ(companyFile.readString("Setup", "izvor"), withTrailingSeparator(other.string()));
    EXPECT_EQ(ctx_.settings.text("imezipa"), "NOVO.ZIP");
}

TEST_F(ReadingPhaseTest, TwoLocationsAskAndTheChosenOneMarksTheRun) {
    // Two locations; queueLocation(1) picks the second, whose third field 5000 becomes the number
    // difference.
    ctx_.settings.set("c_ID", std::string("1,Trgovina 1;2,Trgovina 2,5000"));
    // Setup2 is the section of location 2, and its RR_VPR reads back padded to "7 ". The snapshot
    // is retaken so that this write does not count as a change.
    IniFile(fs::path(ctx_.companyDir) / "kvoini.dbf").writeString("Setup2", "RR_VPR", "7");
    before_ = snapshot(ctx_.companyDir);
    ui_.queueLocation(1);
    writePackage();
    const ReadingPhaseResult r = run();
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.location.choice.id, "2");
    EXPECT_EQ(r.location.numberDifference, 5000);
    EXPECT_EQ(ctx_.settings.locationSuffix(), "2");
    EXPECT_EQ(ctx_.settings.transactionType("RR_VPR"), "7 ");
    // The chosen location's line follows the header as the second run-log line.
    EXPECT_EQ(ui_.runLog()[1], "Oznaka prenosa: 2");
    expectBooksUnchanged();
}

TEST_F(ReadingPhaseTest, ThePackageIsLookedForUnderTheTaxNumberAndMarkWhenDownloading) {
    // With downloading on and the single location B, the package base name is the tax number
    // followed by B.
    ctx_.settings.set("FTPprenos", true);
    ctx_.settings.set("c_ID", std::string("B"));
    writePackage();
    fs::create_directories(env_.tempDir);
    // The package is placed in tempDir beforehand, where a download would have written it; the
    // callback only records the request and reports success.
    fs::copy_file(izvor() / "PAKET.ZIP", env_.tempDir / "12345678B.ZIP");
    ReadingPhaseRequest request;
    request.tempDir = env_.tempDir;
    // Passed through to the download request as serviceTaxNumber.
    request.global.dsServisa = "99999999";
    request.global.arhivGeslo = encodeString(kPassword, kKey);
    request.global.kodSeme = kKey.seed;
    request.global.kodMnozitelj = kKey.multiplier;
    request.global.kodPristevek = kKey.addend;
    std::vector<DownloadRequest> asked;
    request.download = [&](const DownloadRequest& d) {
        asked.push_back(d);
        return true;
    };
    const ReadingPhaseResult r = runReadingPhase(ctx_, request, ui_);
    EXPECT_TRUE(r.read);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].baseName, "12345678B");
    EXPECT_EQ(asked[0].serviceTaxNumber, "99999999");
    // The downloaded archive becomes the source: its name is used, and tempDir with a trailing
    // separator becomes the source folder.
    EXPECT_EQ(ctx_.zipName, "12345678B.ZIP");
    EXPECT_EQ(fs::path(ctx_.sourceDir), fs::path(env_.tempDir.string() + "/"));
    expectBooksUnchanged();
}

}  // namespace
}  // namespace kvo
