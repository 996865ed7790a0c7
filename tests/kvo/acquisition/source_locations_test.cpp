// Source locations of a client, the choice a run makes, the reading settings written back,
// and the global settings the retrieval takes.

#include "kvo/settings/source_locations.h"

#include <gtest/gtest.h>

#include "kvo/acquisition/reading_phase.h"
#include "kvo/acquisition/retrieval_settings.h"
#include "kvo/ui/scripted_ui.h"
#include "zip_fixtures.h"

namespace kvo {
namespace {

using Kind = ScriptedUi::CallKind;

TEST(SourceLocations, EntriesAndFields) {
    EXPECT_TRUE(sourceLocationEntries("").empty());
    EXPECT_EQ(sourceLocationEntries("1;2"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(sourceLocationEntries("1,Trgovina 1;"),
              (std::vector<std::string>{"1,Trgovina 1", ""}));
    struct Case {
        const char* entry;
        SourceLocation expected;
    };
    for (const Case& c :
         {Case{"2", {"2", "", ""}}, Case{"2,Trgovina", {"2", "Trgovina", ""}},
          Case{"2,Trgovina,5000", {"2", "Trgovina", "5000"}}, Case{",,7,extra", {"", "", "7"}}}) {
        const SourceLocation l = parseSourceLocation(c.entry);
        EXPECT_EQ(l.id, c.expected.id) << c.entry;
        EXPECT_EQ(l.name, c.expected.name) << c.entry;
        EXPECT_EQ(l.difference, c.expected.difference) << c.entry;
    }
}

TEST(SourceLocations, NumberDifference) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},    {"5000", 5000}, {" 5000 ", 5000},   {"-20", -20}, {"+3", 3},
        {"50a", 0}, {"abc", 0},     {"99999999999", 0}, {"+", 0},     {"1 2", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(numberDifference(text), value) << '"' << text << '"';
}

TEST(SourceLocations, ChoiceOfARun) {
    struct Case {
        const char* cId;
        std::optional<std::size_t> answer;
        bool asked;
        const char* id;
        const char* difference;
    };
    const Case cases[] = {
        {"", std::nullopt, false, "", ""},
        {"2,Trgovina,5000", std::nullopt, false, "2", "5000"},  // one location is that location
        {"1,Trgovina 1;2,Trgovina 2,5000", 1, true, "2", "5000"},
        {"1,Trgovina 1,100;2,Trgovina 2,5000", std::nullopt, true, "1", ""},  // window closed
        {"1;2", 0, true, "1", ""},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        if (c.answer)
            ui.queueLocation(c.answer);
        const LocationChoice choice = chooseSourceLocation(c.cId, ui);
        EXPECT_EQ(choice.id, c.id) << c.cId;
        EXPECT_EQ(choice.difference, c.difference) << c.cId;
        EXPECT_EQ(choice.chosen, c.asked) << c.cId;
        const auto asked = ui.callsOf(Kind::ChooseSourceLocation);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << c.cId;
        if (c.asked) {
            EXPECT_EQ(asked[0].text, c.cId);  // the entries, exactly as stored
        }
    }
}

TEST(SourceLocations, RunLocationRereadsTransactionTypesOfTheChosenLocation) {
    test::TempDir dir;
    IniFile file(dir.path() / "kvoini.dbf");
    file.writeString("Setup01", "RR_VPR", "5");
    CompanySettings settings("X.ZIP", 2024);
    settings.setTransactionType("RR_VPT", "9");
    settings.set("c_ID", std::string("01,A,x;02,B"));
    ScriptedUi ui;
    ui.queueLocation(0);
    const RunLocation run = chooseRunLocation(settings, file, ui);
    EXPECT_EQ(run.choice.id, "01");
    EXPECT_EQ(run.numberDifference, 0);  // "x" is not a number
    EXPECT_EQ(settings.locationSuffix(), "01");
    EXPECT_EQ(settings.transactionType("RR_VPR"), "5 ");
    EXPECT_EQ(settings.transactionType("RR_VPT"), "9 ");  // kept: the loaded value is the default
}

// A run after one that chose another location (a reading phase that stopped, read again)
// starts from the types the company load gave, not from those the first run read.
TEST(SourceLocations, EachRunRereadsTheTypesFromWhatTheLoadGave) {
    test::TempDir dir;
    IniFile file(dir.path() / "kvoini.dbf");
    file.writeString("Setup01", "RR_VPR", "5");
    CompanySettings settings("X.ZIP", 2024);
    settings.setTransactionType("RR_VPR", "3");
    settings.set("c_ID", std::string("01,A;02,B"));
    ScriptedUi ui;
    ui.queueLocation(0);
    chooseRunLocation(settings, file, ui);
    EXPECT_EQ(settings.transactionType("RR_VPR"), "5 ");
    ui.queueLocation(1);
    const RunLocation second = chooseRunLocation(settings, file, ui);
    EXPECT_EQ(second.choice.id, "02");
    EXPECT_EQ(settings.locationSuffix(), "02");
    EXPECT_EQ(settings.transactionType("RR_VPR"), "3 ");  // Setup02 has none: the load's value
}

// The load's suffix, a run's choice and the former form agree on what a single location is.
TEST(SourceLocations, ASingleLocationIsThatLocationEverywhere) {
    struct Case {
        const char* cId;
        bool idpopa;
        const char* loaded;                       // L after the company load
        std::optional<std::string> sole;          // the location named without a choice
        std::optional<std::string> formerSuffix;  // L of the runs before
    };
    const Case cases[] = {
        {"", true, "", std::nullopt, std::nullopt},
        {"", false, "", std::nullopt, std::nullopt},
        {"2", true, "2", "2", std::nullopt},  // nothing changed for a bare ID
        {"2", false, "", "2", ""},
        {"2,Trgovina,5000", true, "2", "2", "2,Trgovina,5000"},
        {"2,Trgovina,5000", false, "", "2", ""},
        {"1,Trgovina 1;2,Trgovina 2", true, "1,Trgovina 1;2,Trgovina 2", std::nullopt,
         std::nullopt},
        {"1,Trgovina 1;2,Trgovina 2", false, "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string at = std::string(c.cId) + (c.idpopa ? " IDPOPA" : "");
        EXPECT_EQ(loadedLocationSuffix(c.cId, c.idpopa), c.loaded) << at;
        const std::optional<SourceLocation> sole = soleSourceLocation(c.cId);
        ASSERT_EQ(sole.has_value(), c.sole.has_value()) << at;
        if (sole) {
            EXPECT_EQ(sole->id, *c.sole) << at;
        }
        EXPECT_EQ(formerLocationSuffix(c.cId, c.idpopa), c.formerSuffix) << at;
    }
}

// A run of a single location: its difference, the suffix of its ID and its own section, which
// the section of the former suffix still fills while it lacks a key.
TEST(SourceLocations, RunOfASingleLocationTakesItsDifferenceSuffixAndSection) {
    test::TempDir dir;
    IniFile file(dir.path() / "kvoini.dbf");
    file.writeString("Setup", "c_ID", "2,Trgovina,5000");
    file.writeString("Setup2,Trgovina,5000", "RR_VPR_T", "41");
    file.writeString("Setup2,Trgovina,5000", "RR_VPS", "42");
    file.writeString("Setup2", "RR_VPS", "52");
    CompanySettings settings("X.ZIP", 2024);
    settings.load(file);
    EXPECT_EQ(settings.locationSuffix(), "2");
    EXPECT_EQ(settings.transactionType("RR_VPR_T"), "41");  // the former section answers
    ScriptedUi ui;
    const RunLocation run = chooseRunLocation(settings, file, ui);
    EXPECT_TRUE(ui.callsOf(Kind::ChooseSourceLocation).empty());
    EXPECT_EQ(run.choice.id, "2");
    EXPECT_EQ(run.numberDifference, 5000);
    EXPECT_TRUE(run.sole);
    EXPECT_EQ(run.formerSuffix, "2,Trgovina,5000");
    EXPECT_EQ(settings.locationSuffix(), "2");
    EXPECT_EQ(settings.transactionType("RR_VPR_T"), "41");
    EXPECT_EQ(settings.transactionType("RR_VPS"), "52");  // the location's own section first
    // The settings dialog edits the same values.
    settings.load(file, DefaultsOf::Dialog);
    EXPECT_EQ(settings.transactionType("RR_VPR_T"), "41");
    EXPECT_EQ(settings.transactionType("RR_VPS"), "52");
}

TEST(SourceLocations, ReadingSettingsAreStoredAsTheDialogDoes) {
    test::TempDir dir;
    IniFile file(dir.path() / "kvoini.dbf");
    CompanySettings settings("X.ZIP", 2024);
    storeReadingSettings({"D:\\paketi", "A.ZIP", false, "1,trgovina;2"}, settings, file);
    const IniFile reread(dir.path() / "kvoini.dbf");
    EXPECT_EQ(reread.readString("Setup", "Izvor"), "D:\\paketi\\");
    EXPECT_EQ(reread.readString("Setup", "Imezipa"), "A.ZIP");
    EXPECT_FALSE(reread.readBool("Setup", "FTPprenos", true));
    EXPECT_EQ(reread.readString("Setup", "c_ID"), "1,TRGOVINA;2");
    const ReadingSettings back = readingSettingsOf(settings);
    EXPECT_EQ(back.izvor, "D:\\paketi\\");
    EXPECT_EQ(back.cId, "1,TRGOVINA;2");
    EXPECT_FALSE(back.ftpPrenos);

    storeArchiveLocation("/srv/paketi", "B.ZIP", settings, file);
    file.reload();
    EXPECT_EQ(file.readString("Setup", "izvor"), "/srv/paketi/");
    EXPECT_EQ(settings.text("imezipa"), "B.ZIP");
}

TEST(RetrievalSettings, PasswordAndKeyFromTheGlobalSettings) {
    GlobalSettings global;
    global.kodSeme = 0x10000 + 0x1234;  // only the low 16 bits count
    global.kodMnozitelj = 0x5A5B;
    global.kodPristevek = -1;
    const DecoderKey key = decoderKeyOf(global);
    EXPECT_EQ(key.seed, 0x1234);
    EXPECT_EQ(key.addend, 0xFFFF);
    global.arhivGeslo = encodeString("Geslo-paketa-17ch", key);
    EXPECT_EQ(global.arhivGeslo.size(), 34u);
    EXPECT_EQ(archivePasswordOf(global), "Geslo-paketa-17ch");
    global.arhivGeslo = "XY";
    EXPECT_EQ(archivePasswordOf(global), "");
    global.najvecjiVnos = 1000;
    EXPECT_EQ(archiveLimitsOf(global).maxEntrySize, 1000u);
    global.prenosHttps = "https://a";
    global.caDatoteka = "ca.pem";
    const DownloadSettings d = downloadSettingsOf(global);
    EXPECT_EQ(d.httpsBase, "https://a");
    EXPECT_EQ(d.caFile, "ca.pem");
    EXPECT_EQ(d.key.multiplier, 0x5A5B);
}

TEST(RetrievalSettings, RegisterPasswordIsTirenaGesloDecodedLikeTheArchivePassword) {
    test::TempDir dir;
    const DecoderKey key{0x2468, 0x1357, 0x0F0F};
    {
        IniFile file(dir.path() / "KVO.dbf");
        file.writeInt("Setup", "KodSeme", key.seed);
        file.writeInt("Setup", "KodMnozitelj", key.multiplier);
        file.writeInt("Setup", "KodPristevek", key.addend);
        file.writeString("Setup", "TirenaGeslo", encodeString("Reg!ster-2026", key));
    }
    GlobalSettings global = GlobalSettings::load(IniFile(dir.path() / "KVO.dbf"));
    EXPECT_EQ(registerPasswordOf(global), "Reg!ster-2026");
    EXPECT_EQ(archivePasswordOf(global), "");  // each secret has its own key
    global.tirenaGeslo.clear();
    EXPECT_EQ(registerPasswordOf(global), "");  // empty: the register is read unencrypted
}

}  // namespace
}  // namespace kvo
