/*
 * Tests the business register lookup. Each test builds its own folder holding a small Windows-1250
 * DBF table with a name index and a tax-number index, opens a BusinessRegister on that folder, and
 * checks that getskis finds a company by tax number and fills a PartnerRecord as polniatirena
 * would. The encrypted variant overwrites the table and index with prepared fixture files and
 * takes the expected values from a JSON manifest of field bytes. getskis answers only after a
 * successful open. The ScriptedUi collects any warning a lookup raises, so the tests assert on its
 * run log.
 */
#include "kvo/register/business_register.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "kvo/register/register_entry.h"
#include "kvo/ui/scripted_ui.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/process.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

// Builds a plain register with two companies. The encrypted tests reuse this fixture and then
// overwrite its files.
class BusinessRegisterTest : public ::testing::Test {
  protected:
    // The table has eleven character columns. Each row below is written by column position, so its
    // values must follow this column order.
    void SetUp() override {
        // One folder per test and process: ctest runs the tests of this file side by side.
        dir = fs::temp_directory_path() /
              ("kvo-register-" + std::to_string(xbase::process::id()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a crashed run with the same process id and test name left behind, so the
        // table can be created from scratch.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The table is created with the Windows-1250 code page and opened exclusively. It uses the
        // Nsx lock family, which matches the .NSX index built below.
        xbase::DbfOptions options;
        options.codePage = xbase::CodePage::Cp1250;
        options.mode = xbase::OpenMode::Exclusive;
        options.family = xbase::LockFamily::Nsx;
        xbase::DbfTable::create(dir / "TIRENA.DBF",
                                {{"DAVSTEV", 'C', 8, 0},
                                 {"MATSTEV", 'C', 10, 0},
                                 {"SEKTOR", 'C', 6, 0},
                                 {"DEJAVNOST", 'C', 7, 0},
                                 {"TR", 'C', 16, 0},
                                 {"NAZIV", 'C', 100, 0},
                                 {"KRATKO", 'C', 40, 0},
                                 {"ULICA", 'C', 30, 0},
                                 {"STEVILKA", 'C', 5, 0},
                                 {"POSTA", 'C', 4, 0},
                                 {"KRAJ", 'C', 25, 0}},
                                options);
        auto t = xbase::IndexedTable::open(dir / "TIRENA.DBF", options);
        // The first row has an empty KRATKO and POSTA, with the post code inside KRAJ. The second
        // row has a short name, no TR and a "- DOSTAVA" suffix on KRAJ. Together they exercise the
        // name and place rules checked in the first test.
        const std::vector<std::vector<std::string>> rows = {
            {"11111111", "1111111000", "S.11", "62.010", "0201100123456789",
             "ŠTUDIJ IN RAZVOJ d.o.o.", "", "Tržaška", "12", "", "2000 MARIBOR"},
            {"22222222", "2222222000", "S.14", "47.110", "", "Trgovina Novak s.p.", "NOVAK",
             "Celovška", "5", "1000", "Ljubljana - DOSTAVA"},
        };
        for (const auto& row : rows) {
            // Each record is appended, filled field by field (field numbers start at 1) and
            // committed before the next one.
            t->table().append();
            for (int i = 0; i < static_cast<int>(row.size()); ++i)
                t->table().setText(i + 1, row[i]);
            t->table().commit();
        }
        // The tags are built after both rows are committed, so the index holds both records. The
        // DAVSTEV tag keys the records by tax number.
        t->createTag(dir / "TIRENA.NSX", "NAZIV", "NAZIV");
        t->createTag(dir / "TIRENA.NSX", "DAVSTEV", "DAVSTEV");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    // Records the warnings that lookups raise. A lookup with nothing wrong leaves the log empty.
    ScriptedUi ui;
};

TEST_F(BusinessRegisterTest, FindsACompanyByTaxNumberAndFillsThePartner) {
    BusinessRegister reg;
    ASSERT_TRUE(reg.open(dir));
    EXPECT_FALSE(reg.hasFullText());
    PartnerRecord partner;
    partner.popadavp = "SI";
    // POSTA is blank, so "2000 MARIBOR" splits into post "2000" and place "MARIBOR". The 16-digit
    // TR "0201100123456789" becomes "02011-0012345678": the first five digits, a dash, the next
    // ten, with the last digit dropped. The preset popadavp "SI" is left alone.
    ASSERT_TRUE(reg.getskis("11111111", true, partner, ui));
    EXPECT_EQ(partner.popanazi, "ŠTUDIJ IN RAZVOJ d.o.o.");
    EXPECT_EQ(partner.popaziro, "02011-0012345678");
    EXPECT_EQ(partner.popapost, "2000");
    EXPECT_EQ(partner.popakraj, "MARIBOR");
    EXPECT_EQ(partner.popadavp, "SI");
    ASSERT_TRUE(reg.getskis("22222222", true, partner, ui));
    // The same partner is filled again. KRATKO "NOVAK" wins over NAZIV, and " - DOSTAVA" is cut
    // from the place.
    EXPECT_EQ(partner.popanazi, "NOVAK");
    EXPECT_EQ(partner.popakraj, "Ljubljana");
}

TEST_F(BusinessRegisterTest, AnswersNotFoundWithoutRegisterSettingOrMatch) {
    BusinessRegister reg;
    PartnerRecord partner;
    partner.popanazi = "unchanged";
    // Before open, getskis answers false.
    EXPECT_FALSE(reg.getskis("11111111", true, partner, ui));  // not open
    ASSERT_TRUE(reg.open(dir));
    EXPECT_FALSE(reg.getskis("11111111", false, partner, ui));  // setting off
    EXPECT_FALSE(reg.getskis("", true, partner, ui));
    EXPECT_FALSE(reg.getskis("99999999", true, partner, ui));
    // None of the failed lookups wrote into the partner.
    EXPECT_EQ(partner.popanazi, "unchanged");
    // open fails on a folder that does not exist and on an empty path.
    EXPECT_FALSE(BusinessRegister().open(dir / "missing"));
    EXPECT_FALSE(BusinessRegister().open(""));
    // Every refusal above is silent, with no warning.
    EXPECT_TRUE(ui.runLog().empty());
}

// The register as it is distributed: records enciphered under a password, the index plain.
class EncryptedRegisterTest : public BusinessRegisterTest {
  protected:
    // The base SetUp runs first, so the folder exists. Its plain table and index are then
    // overwritten by the fixture copies.
    void SetUp() override {
        BusinessRegisterTest::SetUp();
        const fs::path fixture = fs::path(KVO_TEST_DATA_DIR) / "xbase" / "encrypted";
        for (const char* name : {"TIRENA.DBF", "TIRENA.NSX"}) {
            fs::copy_file(fixture / name, dir / name, fs::copy_options::overwrite_existing);
            // copy_file carries the fixture's permissions over, so owner write permission is added
            // to the copies.
            fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
        }
        std::ifstream in(fixture / "TIRENA.json");
        manifest = nlohmann::json::parse(in);
    }
    // A manifest field (hex of its Windows-1250 bytes) as UTF-8 text.
    std::string field(std::size_t record, const char* name) const {
        const std::string hex = manifest["records"][record][name];
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return xbase::toUtf8(bytes, xbase::CodePage::Cp1250);
    }

    nlohmann::json manifest;
};

TEST_F(EncryptedRegisterTest, WithItsPasswordEveryCompanyIsFoundAndFilled) {
    BusinessRegister reg;
    ASSERT_TRUE(reg.open(dir, "Reg!ster-2026"));
    // Looks up every record the manifest lists.
    for (std::size_t i = 0; i < manifest["records"].size(); ++i) {
        const std::string taxNumber = field(i, "DAVSTEV");
        PartnerRecord partner;
        ASSERT_TRUE(reg.getskis(taxNumber, true, partner, ui)) << taxNumber;
        // Builds the entry from the manifest in table column order and fills the expected partner
        // with polniatirena. getskis must read and decipher the record to the same result.
        RegisterEntry entry{taxNumber,
                            field(i, "MATSTEV"),
                            field(i, "SEKTOR"),
                            field(i, "DEJAVNOST"),
                            field(i, "TR"),
                            field(i, "NAZIV"),
                            field(i, "KRATKO"),
                            field(i, "ULICA"),
                            field(i, "STEVILKA"),
                            field(i, "POSTA"),
                            field(i, "KRAJ")};
        PartnerRecord expected;
        polniatirena(entry, expected);
        EXPECT_EQ(partner.popanazi, expected.popanazi) << taxNumber;
        EXPECT_EQ(partner.popamat1, expected.popamat1) << taxNumber;
        EXPECT_EQ(partner.popaziro, expected.popaziro) << taxNumber;
        EXPECT_EQ(partner.popaulca, expected.popaulca) << taxNumber;
        EXPECT_EQ(partner.popakraj, expected.popakraj) << taxNumber;
    }
    EXPECT_TRUE(ui.runLog().empty());
}

TEST_F(EncryptedRegisterTest, AWrongPasswordIsNotFoundWithOneWarningAndNoPartnerData) {
    BusinessRegister reg;
    // A wrong password still opens the register, because the index is not enciphered. The key is
    // found in the index, but its record cannot be read.
    ASSERT_TRUE(reg.open(dir, "Napacno!"));
    PartnerRecord partner;
    partner.popanazi = "unchanged";
    EXPECT_FALSE(reg.getskis(field(0, "DAVSTEV"), true, partner, ui));
    EXPECT_EQ(partner.popanazi, "unchanged");
    EXPECT_TRUE(partner.popadavs.empty());
    // The failed record gives exactly one warning, which names both the tax number and the TIRENA
    // table.
    ASSERT_EQ(ui.runLog().size(), 1u);
    EXPECT_NE(ui.runLog()[0].find(field(0, "DAVSTEV")), std::string::npos) << ui.runLog()[0];
    EXPECT_NE(ui.runLog()[0].find("TIRENA"), std::string::npos) << ui.runLog()[0];
    // A tax number the index does not hold is plainly not found, without a warning.
    EXPECT_FALSE(reg.getskis("00000001", true, partner, ui));
    EXPECT_EQ(ui.runLog().size(), 1u);
}

TEST_F(EncryptedRegisterTest, WithoutAPasswordTheEncryptedRegisterIsNotOpened) {
    BusinessRegister reg;
    // Without a password, open refuses the enciphered table, so the following lookup fails as it
    // would on a register that was never opened.
    EXPECT_FALSE(reg.open(dir));
    PartnerRecord partner;
    EXPECT_FALSE(reg.getskis(field(0, "DAVSTEV"), true, partner, ui));
}

}  // namespace
}  // namespace kvo
