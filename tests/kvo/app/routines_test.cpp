/*
 * Tests the small routines that deal with company folders, years, digits, time and name sort keys.
 * mapakljuc turns a folder name into a sort key in which newer years of one company come first,
 * sortmape sorts folder names by those keys, and seznamfirm lists a data root's company folders in
 * that order with "SKUPNO    " appended. Each test that needs folders gets its own through
 * TempFolder.
 */
#include "kvo/app/routines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kvo {
namespace {

namespace fs = std::filesystem;

class TempFolder {
  public:
    TempFolder() {
        // The gtest random seed and the test name make the folder unique per test; anything left
        // from an earlier run is removed first.
        path_ =
            fs::temp_directory_path() /
            ("kvo-routines-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(RoutinesTest, MapakljucTurnsTheYearSoNewerSortsFirst) {
    struct Case {
        const char* folder;
        const char* key;
    };
    // These cases fit a year key of (149 - yy) mod 100: 24 gives 25, 99 gives 50, 49 gives 00 and
    // 50 gives 99. Names without two digits just before the first dot stay unchanged.
    for (const Case c :
         {Case{"ABC24.P", "ABC25.P"}, Case{"ABC99.P", "ABC50.P"}, Case{"ABC49.P", "ABC00.P"},
          Case{"ABC50.P", "ABC99.P"}, Case{"AB.P", "AB.P"}, Case{"A4.P", "A4.P"},
          Case{"ABCX4.P", "ABCX4.P"}, Case{"NODOT", "NODOT"}, Case{"AB24.X.P", "AB25.X.P"}}) {
        EXPECT_EQ(mapakljuc(c.folder), c.key) << c.folder;
    }
}

TEST(RoutinesTest, SortmapeOrdersYearsOfOneCompanyNewestFirst) {
    std::vector<std::string> folders = {"ABC99.P", "XYZ.O", "ABC23.P", "ABC24.P", "ABB01.D"};
    // The keys are ABB48.D, ABC25.P, ABC26.P, ABC50.P and XYZ.O, so ABC24.P comes before ABC23.P
    // and ABC99.P.
    sortmape(folders);
    EXPECT_EQ(folders,
              (std::vector<std::string>{"ABB01.D", "ABC24.P", "ABC23.P", "ABC99.P", "XYZ.O"}));
}

TEST(RoutinesTest, SeznamfirmListsCompanyFoldersUpperCasedWithSkupnoLast) {
    TempFolder root;
    // Only ABC24.P, abc23.p, XYZ.O and old._z are expected back: NOTE.TXT, .git and plain are
    // folders too but are left out.
    for (const char* dir : {"ABC24.P", "abc23.p", "XYZ.O", "NOTE.TXT", ".git", "old._z", "plain"}) {
        fs::create_directories(root.path() / dir);
    }
    // A plain file whose name looks like a company folder must not be listed.
    std::ofstream(root.path() / "FILE.P") << "not a folder";
    // Names are upper-cased and ordered by mapakljuc, and the padded "SKUPNO    " entry always
    // comes last.
    EXPECT_EQ(seznamfirm(root.path()),
              (std::vector<std::string>{"ABC24.P", "ABC23.P", "OLD._Z", "XYZ.O", "SKUPNO    "}));
}

TEST(RoutinesTest, SeznamfirmOfAMissingRootIsOnlySkupno) {
    // A root that does not exist still yields the shared entry rather than an error.
    EXPECT_EQ(seznamfirm("/nonexistent/kvo/root"), (std::vector<std::string>{"SKUPNO    "}));
}

TEST(RoutinesTest, SmallTextRoutines) {
    EXPECT_EQ(leto2(2024), "24");
    // The last two digits of the year, zero-padded.
    EXPECT_EQ(leto2(5), "05");
    EXPECT_EQ(leto2(1999), "99");
    EXPECT_EQ(letodatuma(xbase::Date::fromYmd(2023, 5, 6)), 2023);
    // The empty string counts as all digits.
    EXPECT_TRUE(samecifre(""));
    EXPECT_TRUE(samecifre("0123"));
    EXPECT_FALSE(samecifre("12a"));
    EXPECT_FALSE(samecifre(" 1"));
    // Only the shape of the current time is checked: eight characters with a colon after the first
    // two.
    EXPECT_EQ(trenutnicas().size(), 8u);
    EXPECT_EQ(trenutnicas()[2], ':');
}

TEST(RoutinesTest, SortnameIsCaseBlindAndPutsCaronLettersAfterTheirBase) {
    EXPECT_EQ(sortname("Čebela d.o.o."), sortname("ČEBELA D.O.O."));
    EXPECT_EQ(sortname("žaba"), sortname("ŽABA"));
    // C < Ć < Č < D, S < Š < T, Z < Ž
    const std::vector<std::string> ordered = {"Cvet", "Ćevap", "Čebela", "Dom", "Sova",
                                              "Šola", "Tisa",  "Zebra",  "Žaba"};
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(sortname(ordered[i - 1]), sortname(ordered[i]))
            << ordered[i - 1] << " before " << ordered[i];
    }
    // The 7-bit national forms share the key of the accented letter: ^ is Č, [ is Š, @ is Ž.
    EXPECT_EQ(sortname("^EBELA"), sortname("ČEBELA"));
    EXPECT_EQ(sortname("[OLA"), sortname("ŠOLA"));
    EXPECT_EQ(sortname("@ABA"), sortname("ŽABA"));
}

}  // namespace
}  // namespace kvo
