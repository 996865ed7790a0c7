#include "kvo/register/business_register.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kvo {
namespace {

namespace fs = std::filesystem;

class BusinessRegisterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the tests of this file side by side.
        dir = fs::temp_directory_path() /
              ("kvo-register-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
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
        const std::vector<std::vector<std::string>> rows = {
            {"11111111", "1111111000", "S.11", "62.010", "0201100123456789",
             "ŠTUDIJ IN RAZVOJ d.o.o.", "", "Tržaška", "12", "", "2000 MARIBOR"},
            {"22222222", "2222222000", "S.14", "47.110", "", "Trgovina Novak s.p.", "NOVAK",
             "Celovška", "5", "1000", "Ljubljana - DOSTAVA"},
        };
        for (const auto& row : rows) {
            t->table().append();
            for (int i = 0; i < static_cast<int>(row.size()); ++i)
                t->table().setText(i + 1, row[i]);
            t->table().commit();
        }
        t->createTag(dir / "TIRENA.NSX", "NAZIV", "NAZIV");
        t->createTag(dir / "TIRENA.NSX", "DAVSTEV", "DAVSTEV");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(BusinessRegisterTest, FindsACompanyByTaxNumberAndFillsThePartner) {
    BusinessRegister reg;
    ASSERT_TRUE(reg.open(dir));
    EXPECT_FALSE(reg.hasFullText());
    PartnerRecord partner;
    partner.popadavp = "SI";
    ASSERT_TRUE(reg.getskis("11111111", true, partner));
    EXPECT_EQ(partner.popanazi, "ŠTUDIJ IN RAZVOJ d.o.o.");
    EXPECT_EQ(partner.popaziro, "02011-0012345678");
    EXPECT_EQ(partner.popapost, "2000");
    EXPECT_EQ(partner.popakraj, "MARIBOR");
    EXPECT_EQ(partner.popadavp, "SI");
    ASSERT_TRUE(reg.getskis("22222222", true, partner));
    EXPECT_EQ(partner.popanazi, "NOVAK");
    EXPECT_EQ(partner.popakraj, "Ljubljana");
}

TEST_F(BusinessRegisterTest, AnswersNotFoundWithoutRegisterSettingOrMatch) {
    BusinessRegister reg;
    PartnerRecord partner;
    partner.popanazi = "unchanged";
    EXPECT_FALSE(reg.getskis("11111111", true, partner));  // not open
    ASSERT_TRUE(reg.open(dir));
    EXPECT_FALSE(reg.getskis("11111111", false, partner));  // setting off
    EXPECT_FALSE(reg.getskis("", true, partner));
    EXPECT_FALSE(reg.getskis("99999999", true, partner));
    EXPECT_EQ(partner.popanazi, "unchanged");
    EXPECT_FALSE(BusinessRegister().open(dir / "missing"));
    EXPECT_FALSE(BusinessRegister().open(""));
}

}  // namespace
}  // namespace kvo
