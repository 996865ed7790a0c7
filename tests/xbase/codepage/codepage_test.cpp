/*
 * Tests byte conversions between code pages 852 and 1250 and UTF-8, each page's case mapping, and
 * the sortname key. Conversions run in both directions and across pages through convert.
 * Characters the target page lacks become '?', and input that is not valid UTF-8 is read byte by
 * byte as Windows-1250. Parameterised suites spot-check single chart positions and lower/upper
 * pairs. The sortname tests check that keys keep the input length, ignore case, follow the
 * Slovenian alphabet, and give seven-bit letter forms the same keys as their accented letters.
 */
#include "xbase/codepage/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace xbase {
namespace {

// Č Š Ž Ć Đ č š ž ć đ in each page and in UTF-8.
const std::string kSlovenian852 = "\xAC\xE6\xA6\x8F\xD1\x9F\xE7\xA7\x86\xD0";
// Holds the same ten letters in the same order as kSlovenian852, so the two strings correspond
// position by position.
const std::string kSlovenian1250 = "\xC8\x8A\x8E\xC6\xD0\xE8\x9A\x9E\xE6\xF0";
const std::string kSlovenianUtf8 = "ČŠŽĆĐčšžćđ";

// All 256 byte values, from 0 to 255 in order.
std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(CodePage, SlovenianLettersRoundTrip) {
    EXPECT_EQ(toUtf8(kSlovenian852, CodePage::Cp852), kSlovenianUtf8);
    EXPECT_EQ(toUtf8(kSlovenian1250, CodePage::Cp1250), kSlovenianUtf8);
    EXPECT_EQ(fromUtf8(kSlovenianUtf8, CodePage::Cp852), kSlovenian852);
    EXPECT_EQ(fromUtf8(kSlovenianUtf8, CodePage::Cp1250), kSlovenian1250);
    EXPECT_EQ(convert(kSlovenian852, CodePage::Cp852, CodePage::Cp1250), kSlovenian1250);
    EXPECT_EQ(convert(kSlovenian1250, CodePage::Cp1250, CodePage::Cp852), kSlovenian852);
}

TEST(CodePage, EveryByteOfEveryPageRoundTripsThroughUtf8) {
    for (CodePage cp : {CodePage::Cp852, CodePage::Cp1250}) {
        const std::string bytes = allBytes();
        // The round trip only holds if every byte, unused chart positions included, maps to some
        // UTF-8 form and back.
        EXPECT_EQ(fromUtf8(toUtf8(bytes, cp), cp), bytes) << static_cast<int>(cp);
    }
}

struct CharCase {
    CodePage cp;
    unsigned char byte;
    const char* utf8;
};

class CodePageChartTest : public ::testing::TestWithParam<CharCase> {};

// Spot checks across the charts: ASCII, letters, box drawing, the high end, unused positions.
TEST_P(CodePageChartTest, ByteIsTheChartCharacter) {
    const auto& c = GetParam();
    // Converts a one-byte string and compares it with the chart's UTF-8 text.
    EXPECT_EQ(toUtf8(std::string(1, static_cast<char>(c.byte)), c.cp), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, CodePageChartTest,
    ::testing::Values(
        CharCase{CodePage::Cp852, 'A', "A"}, CharCase{CodePage::Cp852, 0x80, "Ç"},
        CharCase{CodePage::Cp852, 0xB0, "░"}, CharCase{CodePage::Cp852, 0xE1, "ß"},
        CharCase{CodePage::Cp852, 0xFF, "\u00A0"}, CharCase{CodePage::Cp852, 0xFD, "ř"},
        CharCase{CodePage::Cp852, 0x85, "ů"}, CharCase{CodePage::Cp1250, 0x80, "€"},
        CharCase{CodePage::Cp1250, 0x81, "\u0081"}, CharCase{CodePage::Cp1250, 0x98, "\u0098"},
        CharCase{CodePage::Cp1250, 0xA0, "\u00A0"}, CharCase{CodePage::Cp1250, 0xFF, "˙"},
        CharCase{CodePage::Cp1250, 0xB5, "µ"}));

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
    // The euro sign has no position in 852.
    EXPECT_EQ(fromUtf8("a€b", CodePage::Cp852), "a?b");
    // Each missing character becomes one '?', not one per UTF-8 byte.
    EXPECT_EQ(fromUtf8("日本", CodePage::Cp1250), "??");
    // Box drawing exists only in 852.
    EXPECT_EQ(convert("\xB0", CodePage::Cp852, CodePage::Cp1250), "?");
}

TEST(CodePage, InvalidUtf8IsTakenAsWindows1250) {
    // A lone 0xE8 is č in Windows-1250; in 852 that is 0x9F.
    EXPECT_EQ(fromUtf8("x\xE8y", CodePage::Cp852), "x\x9Fy");
    EXPECT_EQ(fromUtf8("x\xE8y", CodePage::Cp1250), "x\xE8y");
    // Overlong and cut sequences are not UTF-8 either.
    EXPECT_EQ(fromUtf8("\xC0\xAF", CodePage::Cp1250), "\xC0\xAF");
    EXPECT_EQ(fromUtf8("\xC4", CodePage::Cp1250), "\xC4");
}

struct CaseMapping {
    CodePage cp;
    std::string lower;
    std::string upper;
};

class CaseMappingTest : public ::testing::TestWithParam<CaseMapping> {};

TEST_P(CaseMappingTest, UpperAndLowerArePairs) {
    const auto& c = GetParam();
    // Each pair is checked in both directions.
    EXPECT_EQ(upperCase(c.lower, c.cp), c.upper);
    EXPECT_EQ(lowerCase(c.upper, c.cp), c.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CaseMappingTest,
    ::testing::Values(CaseMapping{CodePage::Cp852, "abc xyz 09", "ABC XYZ 09"},
                      CaseMapping{CodePage::Cp852, "\x9F\xE7\xA7\x86\xD0", "\xAC\xE6\xA6\x8F\xD1"},
                      CaseMapping{CodePage::Cp852, "\x82\x94\x81\xFD",
                                  "\x90\x99\x9A\xFC"},  // é ö ü ř
                      CaseMapping{CodePage::Cp1250, "abc xyz 09", "ABC XYZ 09"},
                      CaseMapping{CodePage::Cp1250, "\xE8\x9A\x9E\xE6\xF0", "\xC8\x8A\x8E\xC6\xD0"},
                      CaseMapping{CodePage::Cp1250, "\xE9\xF6\xFC\xF8", "\xC9\xD6\xDC\xD8"}));

TEST(CodePage, LettersWithoutAPartnerStay) {
    EXPECT_EQ(upperCase("\xE1", CodePage::Cp852), "\xE1");           // ß
    EXPECT_EQ(upperCase("\xDF\xB5", CodePage::Cp1250), "\xDF\xB5");  // ß µ
    // These positions are not letters in 852 (the chart cases show box drawing and a no-break
    // space), so they stay as they are.
    EXPECT_EQ(upperCase("\xB0\xFF", CodePage::Cp852), "\xB0\xFF");
}

TEST(CodePage, UpperUtf8UsesWindows1250Letters) {
    EXPECT_EQ(upperUtf8("abc čšžćđ 24.p"), "ABC ČŠŽĆĐ 24.P");
    EXPECT_EQ(upperUtf8("ßµ"), "ßµ");
    // Letters outside the page are left alone; so is text that is not UTF-8.
    EXPECT_EQ(upperUtf8("жa"), "жA");
    EXPECT_EQ(upperUtf8("a\xE8"), "A\xE8");
}

TEST(Sortname, KeepsLengthAndIgnoresCase) {
    const std::string name = "Čevljar d.o.o. 12";
    const std::string bytes = fromUtf8(name, CodePage::Cp1250);
    EXPECT_EQ(sortnameKey(bytes).size(), bytes.size());
    // Upper-casing before conversion yields the same key.
    EXPECT_EQ(sortnameKey(bytes), sortnameKey(fromUtf8(upperUtf8(name), CodePage::Cp1250)));
    // Digits, blanks and punctuation keep themselves.
    EXPECT_EQ(sortnameKey(" 12.-"), " 12.-");
}

TEST(Sortname, FollowsTheSlovenianAlphabet) {
    const std::vector<std::string> alphabet = {"A", "b", "C", "ć", "Č", "d", "Đ", "e", "R",
                                               "s", "Š", "t", "W", "x", "Y", "z", "Ž"};
    for (std::size_t i = 0; i + 1 < alphabet.size(); ++i) {
        const auto a = sortnameKey(fromUtf8(alphabet[i], CodePage::Cp1250));
        const auto b = sortnameKey(fromUtf8(alphabet[i + 1], CodePage::Cp1250));
        // Compared as unsigned so key bytes above 0x7F sort after ASCII.
        EXPECT_LT(static_cast<unsigned char>(a[0]), static_cast<unsigned char>(b[0]))
            << alphabet[i] << " < " << alphabet[i + 1];
    }
    // Upper and lower forms of the same letter share one key byte.
    EXPECT_EQ(sortnameKey("AaZz"), "@@]]");
    // The first letters decide: C comes before Č in the alphabet.
    EXPECT_LT(sortnameKey(fromUtf8("Cvek", CodePage::Cp1250)),
              sortnameKey(fromUtf8("čas", CodePage::Cp1250)));
    EXPECT_LT(sortnameKey(fromUtf8("Žaba", CodePage::Cp1250)), std::string("\xE9"));
}

TEST(Sortname, SevenBitFormsShareTheAccentedKey) {
    struct Form {
        const char* accented;
        char lower7;
        char upper7;
    };
    for (const Form& f : {Form{"Ć", '}', ']'}, Form{"Č", '~', '^'}, Form{"Đ", '|', '\\'},
                          Form{"Š", '{', '['}, Form{"Ž", '`', '@'}}) {
        // Both the lower and the upper seven-bit form must equal the accented capital's key.
        const auto key = sortnameKey(fromUtf8(f.accented, CodePage::Cp1250));
        EXPECT_EQ(sortnameKey(std::string(1, f.lower7)), key) << f.accented;
        EXPECT_EQ(sortnameKey(std::string(1, f.upper7)), key) << f.accented;
    }
}

}  // namespace
}  // namespace xbase
