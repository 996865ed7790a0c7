/*
 * Tests the company settings dialog against a settings file in a memory file system.
 * confirmSettings answers nullopt on success or a message. It derives starting values from the
 * business year, updates loaded, writes every key, and refreshes the conversion table from its
 * caches only while that table is open. reopenSettings rereads a file with the dialog's defaults,
 * and parseBusinessYear checks the year field.
 */
#include "kvo/store/settings_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "xbase/io/memory_file_system.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;
using xbase::Date;

class SettingsDialogTest : public ::testing::Test {
  protected:
    // Each call gets a new IniFile on the same path. loaded is changed by the call, as the checks
    // on it show.
    std::optional<std::string> confirm(CompanySettings collected, std::string_view year) {
        IniFile file(memory, path);
        return confirmSettings(std::move(collected), year, {loaded, file, konv, caches});
    }
    IniFile file() { return IniFile(memory, path); }

    xbase::MemoryFileSystem memory;
    const fs::path path{"ABC24.P/kvoini.dbf"};
    CompanySettings loaded{"ABC24P.ZIP", 2026};
    ConversionTable konv;
    ConversionCaches caches;
};

TEST(BusinessYearTest, BlankIsZeroAndOnlyWholeNumbersPass) {
    // Blanks are trimmed and a blank field is 0. Letters, fractions and numbers too large give
    // nullopt.
    EXPECT_EQ(parseBusinessYear(" 2024 "), 2024);
    EXPECT_EQ(parseBusinessYear("   "), 0);
    EXPECT_EQ(parseBusinessYear("0"), 0);
    EXPECT_EQ(parseBusinessYear("20x4"), std::nullopt);
    EXPECT_EQ(parseBusinessYear("2024.5"), std::nullopt);
    EXPECT_EQ(parseBusinessYear("99999999999"), std::nullopt);
}

TEST_F(SettingsDialogTest, ChosenModesGetTheirStartingValuesFromTheBusinessYear) {
    CompanySettings c = loaded;
    c.set("RB_STRO", 3);  // received invoices from number
    c.set("RB_RACN", 1);  // issued invoices from date
    c.set("RB_PTNL", 2);  // travel orders from number, one given
    c.set("S_PTNL", std::string("230017"));
    c.set("RB_KNZR", 0);
    // Year "2023" makes the received-invoice start "23" + "0001" = "230001" and the issued-invoice
    // date 1 Jan 2023. Dates are written as dd.mm.yyyy.
    ASSERT_EQ(confirm(c, "2023"), std::nullopt);
    EXPECT_EQ(loaded.text("S_STRO"), "230001");
    EXPECT_EQ(loaded.text("S_RACN"), "");  // another kind's number stays as it was
    EXPECT_EQ(loaded.date("D_RACN"), Date::fromYmd(2023, 1, 1));
    EXPECT_TRUE(loaded.date("D_STRO").empty());
    EXPECT_EQ(loaded.text("S_PTNL"), "230017");
    EXPECT_EQ(loaded.text("S_KNZR"), "");
    const IniFile written = file();
    EXPECT_EQ(written.readString("Setup", "S_STRO"), "230001");
    EXPECT_EQ(written.readString("Setup", "D_RACN"), "01.01.2023");
    EXPECT_EQ(written.readInt("Setup", "PoslovnoLeto", 0), 2023);

    // Each received-invoice date fills its own key.
    c.set("RB_STRO", 2);
    // Mode 2 for received invoices fills DP_STRO and leaves D_STRO empty.
    ASSERT_EQ(confirm(c, "2024"), std::nullopt);
    EXPECT_EQ(loaded.date("DP_STRO"), Date::fromYmd(2024, 1, 1));
    EXPECT_TRUE(loaded.date("D_STRO").empty());
    c.set("RB_STRO", 3);
    ASSERT_EQ(confirm(c, "2024"), std::nullopt);
    // A later confirm with mode 3 writes the new year's number, here 240001.
    EXPECT_EQ(loaded.text("S_STRO"), "240001");
}

TEST_F(SettingsDialogTest, ABusinessYearThatIsNoNumberChangesNothing) {
    memory.setContents(path, "[Setup]\r\nptnl=1\r\n");
    CompanySettings c = loaded;
    c.set("ptnl", false);
    c.set("racn", false);
    // The message quotes the bad year. Neither loaded nor the file's bytes change.
    const auto message = confirm(c, "dva");
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("dva"), std::string::npos);
    EXPECT_TRUE(loaded.flag("racn"));
    EXPECT_EQ(memory.contents(path), "[Setup]\r\nptnl=1\r\n");
}

TEST_F(SettingsDialogTest, WritesEveryKeyWithTheFolderEndedAndTheAskKeysOn) {
    CompanySettings c = loaded;
    c.set("izvor", std::string("d:\\prenos"));
    c.set("ptnl", true);
    c.set("DDVMT3", std::string("0042"));
    c.set("RR_ASK", false);
    c.setLocationSuffix("2");
    c.setTransactionType("RR_VPR_T", "5");
    // Izvor gains a closing backslash. RR_ASK is written as "1" although it was set false. The
    // transaction type goes to Setup2 only, and FTPprenos is not written.
    ASSERT_EQ(confirm(c, "2024"), std::nullopt);
    const IniFile written = file();
    EXPECT_EQ(written.readString("Setup", "Izvor"), "d:\\prenos\\");
    EXPECT_TRUE(written.readBool("Setup", "PTNL", false));
    EXPECT_EQ(written.readString("Setup", "DDVMT3"), "0042");
    EXPECT_EQ(written.readString("Setup", "RR_ASK"), "1");
    EXPECT_EQ(written.readString("Setup2", "RR_VPR_T"), "5");
    EXPECT_FALSE(written.read("Setup", "RR_VPR_T").has_value());
    EXPECT_EQ(written.readString("Setup", "R_DIFERENCA"), "1");
    EXPECT_FALSE(written.read("Setup", "FTPprenos").has_value());  // not the dialog's key
    EXPECT_EQ(loaded.text("izvor"), "d:\\prenos\\");
}

TEST_F(SettingsDialogTest, OpeningReReadsWithTheDialogDefaults) {
    memory.setContents(path, "[Setup]\r\nRB_RACN=1\r\nPoslovnoLeto=2022\r\n");
    loaded.set("RB_RACN", 2);
    ASSERT_TRUE(loaded.flag("ptnl"));
    // Keys missing from the file get the dialog's defaults, RB_ mode keys keep their loaded value,
    // and PoslovnoLeto is read from the file.
    reopenSettings(loaded, file());
    EXPECT_FALSE(loaded.flag("ptnl"));  // absent: the dialog's default
    EXPECT_EQ(loaded.text("izvor"), "a:\\");
    EXPECT_EQ(loaded.integer("RB_RACN"), 2);  // mode keys are not re-read
    EXPECT_EQ(loaded.integer("PoslovnoLeto"), 2022);
}

class SettingsConversionTest : public SettingsDialogTest {
  protected:
    void SetUp() override {
        // The conversion table needs real files, so this fixture uses a temporary folder. TearDown
        // closes the table before removing the folder.
        dir = fs::temp_directory_path() / "kvo-settings-dialog-konv";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        konv.close();
        fs::remove_all(dir);
    }
    // The entries there are, deleted ones left out.
    std::size_t count() {
        std::size_t n = 0;
        xbase::DbfTable& t = konv.table().table();
        // Walking from the top with next counts 0 for an empty table.
        for (t.goTop(); !t.eof(); t.next())
            ++n;
        return n;
    }
    fs::path dir;
};

TEST_F(SettingsConversionTest, TheTableFollowsTheCachesOnlyWhileItIsOpen) {
    caches.vprokonv.append({std::string("01"), std::string("05")});
    caches.vprokonv_z.append(
        {std::string(" "), std::string(" "), std::string("03"), std::string("07")});
    caches.vdokkonv.append({std::string("RA"), std::string("IR"), false});
    caches.vdokkonv.append({std::string("AV"), std::string("AV"), true});

    // Right after the company load the table is closed: the caches alone changed.
    ASSERT_EQ(confirm(loaded, "2024"), std::nullopt);
    konv.open(dir, IndexKind::Cdx);
    EXPECT_EQ(count(), 0u);

    konv.addCode("VPRO", "09", "10");  // replaced by the caches' rows
    konv.addCode("POPA", "0001 ", "0002");
    // With the table open, the cache rows replace the VPRO, VPRZ and VDOK entries while the POPA
    // entry stays: 1 + 1 + 2 + 1 = 5. VDOK rows flagged false get "*" in KVOPOM1, and rows flagged
    // true get blank.
    ASSERT_EQ(confirm(loaded, "2024"), std::nullopt);
    EXPECT_EQ(count(), 5u);
    EXPECT_EQ(konv.find("VPRO", "01"), "05");
    EXPECT_EQ(konv.find("VPRO", "09"), std::nullopt);
    EXPECT_EQ(konv.find("VPRZ", "*Z03"), "07");
    EXPECT_EQ(konv.find("POPA", "0001 "), "0002");
    ASSERT_TRUE(konv.find("VDOK", "RA").has_value());
    xbase::DbfTable& t = konv.table().table();
    EXPECT_EQ(t.getText(t.fieldPos("KVOPOM1")), "*");
    ASSERT_TRUE(konv.find("VDOK", "AV").has_value());
    EXPECT_EQ(t.getText(t.fieldPos("KVOPOM1")), "");
}

}  // namespace
}  // namespace kvo
