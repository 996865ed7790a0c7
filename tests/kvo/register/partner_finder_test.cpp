#include "kvo/register/partner_finder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "books/books_builder.h"
#include "kvo/store/data_module.h"
#include "xbase/io/process.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

// The demo books' partners, as the data module opens them (order 2, codes up to "0000" hidden):
// 0101 Trgovina Lipa, 0102 Gradbeništvo Čuk, 0103 Škofjeloška pekarna, 0104 Alpenhandel.
class PartnerFinderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kvo-finder-" + std::to_string(xbase::process::id()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        const auto company = books::buildDataRoot(root, {{}}).front();
        dm.setCompany(root, company.folder, company.kind);
        dm.openAllTables();
    }
    void TearDown() override {
        dm.closeAllTables();
        fs::remove_all(root);
    }

    xbase::IndexedTable& popa() { return dm.table(BookTable::Popa); }

    fs::path root;
    DataModule dm;
};

TEST_F(PartnerFinderTest, ListsTheVisiblePartnersInNameOrder) {
    PartnerFinder finder(popa());
    std::vector<std::string> codes;
    for (const PartnerListRow& row : finder.rows())
        codes.push_back(row.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"0104", "0102", "0103", "0101"}));
    EXPECT_EQ(finder.rows().back().taxNumber, "45678912");
}

TEST_F(PartnerFinderTest, ACompleteExistingCodeChoosesThePartner) {
    PartnerFinder finder(popa());
    EXPECT_EQ(finder.textChanged("0103"), "0103");
    // Not a partner, too short, hidden, or not all digits: nothing is chosen.
    for (const char* text : {"0199", "010", "0000", "01a3"})
        EXPECT_EQ(finder.textChanged(text), std::nullopt) << text;
}

TEST_F(PartnerFinderTest, OtherTextMovesToTheNearestPartner) {
    PartnerFinder finder(popa());
    struct Case {
        const char* text;
        const char* code;  // where the list stands afterwards ("" at the end)
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", "0101"},      // the first code
             {"010", "0101"},   // the nearest code
             {"0102", "0102"},  // a code typed in full is chosen, and the list is on it
             {"0199", ""},      // past the last code
             {"gra", "0102"},   // by name, whatever the case
             {"ŠKOF", "0103"},  // Š after S
             {"h", "0103"},     // the nearest name after "h"
             {"zzz", ""},
         }) {
        finder.textChanged(c.text);
        EXPECT_EQ(finder.currentCode(), c.code) << c.text;
        EXPECT_EQ(popa().currentOrder(), 2u) << c.text;
    }
}

TEST_F(PartnerFinderTest, MovingToATextNeverChooses) {
    PartnerFinder finder(popa());
    finder.moveTo("0102");
    EXPECT_EQ(finder.currentCode(), "0102");
    EXPECT_NE(finder.current(), 0u);
    // Listing leaves the list where it was.
    finder.rows();
    EXPECT_EQ(finder.currentCode(), "0102");
}

}  // namespace
}  // namespace kvo
