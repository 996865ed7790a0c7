/*
 * Tests polniatirena, which copies a register entry's fixed-width fields into a PartnerRecord, and
 * splitRegisterName, which splits a long company name over two lines. entry() builds a base entry
 * with every field padded to its column width, as it comes from the table. Each test changes only
 * the fields it exercises.
 */
#include "kvo/register/register_entry.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

// Right-pads with blanks up to width. A longer string is never cut, because the size is the larger
// of the two.
std::string pad(std::string s, std::size_t width) {
    s.resize(std::max(width, s.size()), ' ');
    return s;
}

RegisterEntry entry() {
    RegisterEntry e;
    e.davstev = pad("12345678", 8);
    e.matstev = pad("1234567000", 10);
    e.sektor = pad("S.11", 6);
    e.dejavnost = pad("62.010", 7);
    e.tr = pad("", 16);
    e.naziv = pad("PODJETJE ZA RAČUNALNIŠTVO d.o.o.", 60);
    e.kratko = pad("", 40);
    e.ulica = pad("Dunajska cesta", 30);
    e.stevilka = pad("5a", 5);
    e.posta = pad("1000", 4);
    e.kraj = pad("Ljubljana", 25);
    return e;
}

TEST(RegisterEntryTest, FillsThePartnerFromTheEntry) {
    PartnerRecord partner;
    partner.popadavp = "SI12345678";
    partner.popanaz1 = "old";
    RegisterEntry e = entry();
    // A 16-digit account number, replacing the blank TR of the base entry.
    e.tr = "0201100123456789";
    polniatirena(e, partner);
    EXPECT_EQ(partner.popadavp, "SI12345678");  // left as it was
    EXPECT_EQ(partner.popadavs, "12345678");
    EXPECT_EQ(partner.popamat1, "1234567000");
    // The sector keeps its padding ("S.11" plus two blanks, six wide), while the tax and
    // registration numbers come out without any.
    EXPECT_EQ(partner.popaskis, "S.11  ");
    EXPECT_EQ(partner.popaziro, "02011-0012345678");  // 16 digits: the last one dropped
    EXPECT_EQ(partner.popanazi, "PODJETJE ZA RAČUNALNIŠTVO d.o.o.");
    // The short name is the first 13 characters of the long name.
    EXPECT_EQ(partner.popakrnz, "PODJETJE ZA R");
    // The "old" value is overwritten with the empty first line that a short name gives.
    EXPECT_EQ(partner.popanaz1, "");
    // Street and house number are joined with one blank. The house number keeps its padding,
    // giving "5a" plus three blanks.
    EXPECT_EQ(partner.popaulca, "Dunajska cesta 5a   ");
    EXPECT_EQ(partner.popapost, "1000");
    // With POSTA filled and no suffix on the place, the place keeps all 25 characters of its
    // padding.
    EXPECT_EQ(partner.popakraj, pad("Ljubljana", 25));
}

TEST(RegisterEntryTest, ShortNameWinsOverTheLongOne) {
    PartnerRecord partner;
    RegisterEntry e = entry();
    e.kratko = pad("RAČUNALNIŠTVO", 40);
    polniatirena(e, partner);
    // A non-blank KRATKO is used as the name. It is trimmed, and the blank TR leaves the account
    // empty.
    EXPECT_EQ(partner.popanazi, "RAČUNALNIŠTVO");
    EXPECT_TRUE(partner.popaziro.empty());
}

TEST(RegisterEntryTest, PostCodeAndPlaceRules) {
    struct Case {
        const char* posta;
        const char* kraj;
        const char* post;
        const char* place;
    };
    // Traced cases: a blank POSTA with a KRAJ starting "2000 " splits into post and place. A KRAJ
    // of only "2000" gives an empty post and "2000" as the place. A KRAJ without digits leaves
    // both post and place blank-padded as they were. " - DOSTAVA" is cut and the rest trimmed,
    // whether POSTA is filled or taken from KRAJ.
    for (const Case c : {Case{"    ", "2000 MARIBOR        ", "2000", "MARIBOR"},
                         Case{"    ", "2000                ", "", "2000"},
                         Case{"    ", "MARIBOR             ", "    ", "MARIBOR             "},
                         Case{"1000", "LJUBLJANA - DOSTAVA ", "1000", "LJUBLJANA"},
                         Case{"    ", "1000 LJUBLJANA - DOSTAVA", "1000", "LJUBLJANA"}}) {
        RegisterEntry e = entry();
        e.posta = c.posta;
        e.kraj = c.kraj;
        PartnerRecord partner;
        polniatirena(e, partner);
        EXPECT_EQ(partner.popapost, c.post) << c.kraj;
        EXPECT_EQ(partner.popakraj, c.place) << c.kraj;
    }
}

TEST(RegisterEntryTest, LongNamesSplitAtWordsOrAreCut) {
    // 50 characters whose words fit: split at a word boundary.
    const std::string fifty = "TRGOVSKO PODJETJE ZA PROMET Z BLAGOM NOVAK IN DRUGI";
    // The string named fifty is in fact 51 characters long.
    ASSERT_EQ(fifty.size(), 51u);
    NameLines lines = splitRegisterName(fifty);
    // The first line is 30 characters and keeps the blank after "Z". The second line takes the
    // remaining words.
    EXPECT_EQ(lines.line1, "TRGOVSKO PODJETJE ZA PROMET Z ");
    EXPECT_EQ(lines.line2, "BLAGOM NOVAK IN DRUGI");
    // A 40-character word cannot go on either line: the name is cut at character 35.
    const std::string word40(40, 'X');
    // 43 characters: a 40-character word after "AB ". Both lines are plain 35-character slices.
    const std::string name = "AB " + word40;
    lines = splitRegisterName(name);
    EXPECT_EQ(lines.line1, name.substr(0, 35));
    EXPECT_EQ(lines.line2, name.substr(35, 35));
    // A name this short gives an empty first line.
    EXPECT_EQ(splitRegisterName("SHORT NAME").line1, "");
}

}  // namespace
}  // namespace kvo
