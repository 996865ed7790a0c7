/*
 * Tests CompanySettings, the typed per-company settings held in memory and read from or written to
 * an IniFile. It also tests derivedZipName, which makes an archive name from a company folder
 * name. The fixture keeps its file in a MemoryFileSystem and builds the settings from a zip name
 * and a business year, which appear among the starting values before any load. load reads a file
 * over the defaults that DefaultsOf selects, and createFile writes the creation values. A location
 * suffix chosen during a run picks a numbered [Setup] section for some transaction types.
 */
#include "kvo/settings/company_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/io/memory_file_system.h"

namespace kvo {
namespace {

using xbase::Date;

class CompanySettingsTest : public ::testing::Test {
  protected:
    // Replaces the file's contents with text and opens an IniFile on the result.
    IniFile fileWith(const std::string& text) {
        fs.setContents(path, text);
        return IniFile(fs, path);
    }

    xbase::MemoryFileSystem fs;
    const std::filesystem::path path{"ABC24.P/kvoini.dbf"};
    CompanySettings settings{"ABC24P.ZIP", 2026};
};

TEST(DerivedZipNameTest, FollowsTheFolderName) {
    struct Case {
        const char* folder;
        const char* zip;
    };
    // Traced cases: "ABC24.P" drops its dot and gains ".ZIP". "LONGNAME24.P" and "ABCDEFG.PP" are
    // cut to their first eight characters, dot included, before ".ZIP". "X.D" becomes "XD.ZIP".
    // "ABC" and "ABC24._P" come back unchanged.
    for (const Case c : {Case{"ABC24.P", "ABC24P.ZIP"}, Case{"ABC24._P", "ABC24._P"},
                         Case{"LONGNAME24.P", "LONGNAME.ZIP"}, Case{"ABCDEFG.PP", "ABCDEFG..ZIP"},
                         Case{"X.D", "XD.ZIP"}, Case{"ABC", "ABC"}}) {
        EXPECT_EQ(derivedZipName(c.folder), c.zip) << c.folder;
    }
}

TEST(DerivedZipNameTest, CountsCharactersNotBytes) {
    struct Case {
        const char* folder;
        const char* zip;
    };
    // Č, Š and Ž take two bytes each in UTF-8; the rules count them as one character.
    for (const Case c : {Case{"ČEBELA24.P", "ČEBELA24.ZIP"}, Case{"ŠKOFJA4.P", "ŠKOFJA4P.ZIP"},
                         Case{"ČŠŽ.P", "ČŠŽP.ZIP"}, Case{"ŽŽŽŽŽŽŽŽŽŽ", "ŽŽŽŽŽŽŽŽ.ZIP"},
                         Case{"ŽABA.Č", "ŽABAČ.ZIP"}, Case{" ŠOLA.P ", "ŠOLAP.ZIP"}}) {
        EXPECT_EQ(derivedZipName(c.folder), c.zip) << c.folder;
    }
}

TEST_F(CompanySettingsTest, StartingValuesAreTheLoadDefaults) {
    EXPECT_EQ(settings.text("PSIF"), "9999");
    EXPECT_EQ(settings.text("imezipa"), "ABC24P.ZIP");
    EXPECT_EQ(settings.text("izvor"), "c:\\");
    EXPECT_EQ(settings.integer("PoslovnoLeto"), 2026);
    EXPECT_EQ(settings.date("DatumZacetka"), Date::fromYmd(2026, 1, 1));
    EXPECT_TRUE(settings.flag("IDPOPA"));
    EXPECT_FALSE(settings.flag("knzr"));
    EXPECT_TRUE(settings.flag("R_DIFERENCA"));
    // A transaction type is two characters wide and blank by default.
    EXPECT_EQ(settings.transactionType("RR_VPR"), "  ");
    // An unknown key throws, so a misspelt key fails loudly instead of reading a default.
    EXPECT_THROW((void)settings.flag("NoSuchKey"), std::logic_error);
}

TEST_F(CompanySettingsTest, ANewFileHoldsTheCreationValuesInOrder) {
    IniFile file(fs, path);
    // createFile writes the whole creation set into an empty file.
    settings.createFile(file);
    const std::string text = fs.contents(path);
    // Every line ends in CR LF; check the head, a sample of the middle and the tail.
    const std::string head =
        "[Setup]\r\nIzvor=c:\\\r\nImezipa=ABC24P.ZIP\r\nPoslovnoLeto=2026\r\ntirena=1\r\n"
        "krna=0\r\nl_istictrl=0\r\nFTPprenos=1\r\nc_istictrl=\r\nc_ID=\r\nl_IgnoreDS=0\r\n"
        "c_IgnoreDS=\r\nRACN=1\r\nSTRO=1\r\nKNZR=0\r\nPTNL=1\r\nDOBA=0\r\nPRED=0\r\n"
        "DDVIZ0=\r\nDDVVV0=\r\nDDVMM0=\r\nDDVMP0=\r\nDDVMT0=\r\nDDVIZ1=\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("RB_PRED=0\r\nK_STRO=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("D_RACN=30.12.1899\r\n"), std::string::npos);
    EXPECT_NE(text.find("RR_ORIGRACN=1\r\nRR_DPR=0\r\nRR_STRM=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("PRR_ASK=1\r\nVVP_TRR=0\r\nRR_VPR=  \r\n"), std::string::npos);
    const std::string tail = "RR_VPAI_T=  \r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // The count is the section header plus the sizes of the groups of keys written, 137 lines in
    // all.
    EXPECT_EQ(lines, 1u + 17 + 45 + 6 + 5 + 6 + 14 + 19 + 24);
    // Keys never written keep their load defaults, the written ones their written values.
    EXPECT_EQ(settings.text("MSIF"), "9999");
    EXPECT_TRUE(settings.flag("RR_DS"));
    EXPECT_FALSE(settings.flag("orge"));
    EXPECT_EQ(settings.text("imezipa"), "ABC24P.ZIP");
    // D_RACN was written as the empty date, so it reads back empty.
    EXPECT_TRUE(settings.date("D_RACN").empty());
}

TEST_F(CompanySettingsTest, KeysAreCaseBlindAndBadValuesGiveDefaults) {
    // The file uses a lower-case section name. PoslovnoLeto is not a number and D_RACN is an
    // impossible day, so both fall back to their defaults.
    settings.load(
        fileWith("[setup]\r\nRacn=0\r\nidpopa=0\r\nPoslovnoLeto=abc\r\n"
                 "D_RACN=31.02.2024\r\nD_STRO=15.03.2024\r\nRR_ASK=0\r\n"
                 "DDVMM2=M2\r\nddvmp2=P2\r\nrr_vpr=5\r\n"));
    EXPECT_FALSE(settings.flag("racn"));
    EXPECT_FALSE(settings.flag("IDPOPA"));
    EXPECT_EQ(settings.integer("PoslovnoLeto"), 2026);
    EXPECT_TRUE(settings.date("D_RACN").empty());
    EXPECT_EQ(settings.date("D_STRO"), Date::fromYmd(2024, 3, 15));
    EXPECT_TRUE(settings.flag("RR_ASK"));  // the stored ask value is never used
    // The file's DDVMM2 value is read into DDVMT2. The lower-case ddvmp2 fills DDVMP2.
    EXPECT_EQ(settings.text("DDVMT2"), "M2");
    EXPECT_EQ(settings.text("DDVMP2"), "P2");
    // A one-character type is padded with a blank to two characters.
    EXPECT_EQ(settings.transactionType("RR_VPR"), "5 ");
    // Without c_ID in the file, the location suffix stays empty.
    EXPECT_EQ(settings.locationSuffix(), "");
}

TEST_F(CompanySettingsTest, TravelOrdersReloadWithTheDialogDefault) {
    const IniFile file = fileWith("[Setup]\r\nracn=1\r\nimezipa=OWN.ZIP\r\n");
    settings.load(file);
    EXPECT_TRUE(settings.flag("ptnl"));
    EXPECT_FALSE(settings.flag("knzr"));
    // Keys missing from the file take the dialog's defaults on this reload, so ptnl, knzr and
    // izvor change. imezipa, which the file holds, keeps its file value.
    settings.load(file, DefaultsOf::Dialog);
    EXPECT_FALSE(settings.flag("ptnl"));
    EXPECT_TRUE(settings.flag("knzr"));
    EXPECT_EQ(settings.text("izvor"), "a:\\");
    EXPECT_EQ(settings.text("imezipa"), "OWN.ZIP");
}

TEST_F(CompanySettingsTest, TheDialogReReadKeepsTheLocationAndTheKeysItDoesNotEdit) {
    const IniFile file = fileWith(
        "[Setup]\r\nc_ID=1;2\r\nIDPOPA=1\r\nRB_RACN=2\r\nD_RACN=01.02.2024\r\n"
        "S_RACN=240010\r\nK_STRO=1\r\nSS_GOTO=1\r\nSS_NEKNJIZENI=1\r\n"
        "SS_NEBRISIPLACILA=1\r\nRR_NEKNJIZENI=1\r\nDDVMT1=T1\r\nDDVMP1=P1\r\n"
        "FTPprenos=0\r\nDDV2013=1\r\nDDVMM1=M1\r\nRR_VPR=11\r\nRR_VPR_T=12\r\n"
        "[Setup2]\r\nRR_VPR=21\r\nRR_VPR_T=22\r\n");
    settings.load(file);
    // The run chose location 2 and changed what the run changes in memory.
    settings.setLocationSuffix("2");
    // SettingValue carries integers, dates, strings and flags. Each entry is set under its own
    // key.
    const std::vector<std::pair<const char*, SettingValue>> changed = {
        {"RB_RACN", 1},
        {"D_RACN", Date::fromYmd(2024, 5, 6)},
        {"S_RACN", std::string("240099")},
        {"K_STRO", false},
        {"SS_GOTO", false},
        {"SS_NEKNJIZENI", false},
        {"SS_NEBRISIPLACILA", false},
        {"RR_NEKNJIZENI", false},
        {"DDVMT1", std::string("X")},
        {"DDVMP1", std::string("Y")},
        {"FTPprenos", true},
        {"DDV2013", false},
        {"DDVIZ1", std::string("Z1")},  // not in the file: the loaded value is the default
        {"DDVVV1", std::string("V1")},
    };
    for (const auto& [key, value] : changed)
        settings.set(key, value);

    // Reloading with the dialog defaults keeps the chosen suffix and every in-memory change listed
    // above, but reads DDVMM1 again from the file.
    settings.load(file, DefaultsOf::Dialog);
    EXPECT_EQ(settings.locationSuffix(), "2");
    // With suffix "2", both types come from the [Setup2] section.
    EXPECT_EQ(settings.transactionType("RR_VPR"), "21");  // domestic types: Setup + L too
    EXPECT_EQ(settings.transactionType("RR_VPR_T"), "22");
    EXPECT_EQ(settings.integer("RB_RACN"), 1);
    EXPECT_EQ(settings.date("D_RACN"), Date::fromYmd(2024, 5, 6));
    EXPECT_EQ(settings.text("S_RACN"), "240099");
    for (const char* key :
         {"K_STRO", "SS_GOTO", "SS_NEKNJIZENI", "SS_NEBRISIPLACILA", "RR_NEKNJIZENI", "DDV2013"})
        EXPECT_FALSE(settings.flag(key)) << key;
    EXPECT_TRUE(settings.flag("FTPprenos"));
    EXPECT_EQ(settings.text("DDVMT1"), "X");
    EXPECT_EQ(settings.text("DDVMP1"), "Y");
    EXPECT_EQ(settings.text("DDVIZ1"), "Z1");
    EXPECT_EQ(settings.text("DDVVV1"), "V1");
    EXPECT_EQ(settings.text("DDVMM1"), "M1");  // re-read: the file has it
}

TEST_F(CompanySettingsTest, AbroadTypesComeFromTheLocationSection) {
    settings.load(
        fileWith("[Setup]\r\nc_ID=1,Trgovina 1;2,Trgovina 2\r\nRR_VPR=11\r\n"
                 "RR_VPR_T=12\r\n[Setup1]\r\nRR_VPR_T=31\r\n"));
    // Before a location is chosen, the suffix is the whole c_ID text.
    EXPECT_EQ(settings.locationSuffix(), "1,Trgovina 1;2,Trgovina 2");
    EXPECT_EQ(settings.transactionType("RR_VPR"), "11");
    EXPECT_EQ(settings.transactionType("RR_VPR_T"), "  ");
    // Once suffix "1" is chosen, loadLocationSection reads [Setup1]. RR_VPR_T takes that section's
    // value, and RR_VPR, which [Setup1] lacks, turns blank.
    settings.setLocationSuffix("1");
    settings.loadLocationSection(IniFile(fs, path));
    EXPECT_EQ(settings.transactionType("RR_VPR_T"), "31");
    EXPECT_EQ(settings.transactionType("RR_VPR"), "  ");
}

}  // namespace
}  // namespace kvo
