/*
 * Tests Date's three forms: the Julian day number used by index keys, the eight-character stored
 * form written by dtos and read by fromDtos, and the d.m.yyyy display form handled by parse and
 * toString. Invalid stored text gives an empty Date, while invalid display text gives no value.
 * Blank display text parses to an empty Date.
 */
#include "xbase/date.h"

#include <gtest/gtest.h>

namespace xbase {
namespace {

TEST(DateTest, JulianDayMatchesIndexKeys) {
    // 2024-01-01 is the day an index key stores as C1 42 C5 4B 80 00 00 00.
    EXPECT_EQ(Date::fromYmd(2024, 1, 1).julian(), 2460311);
    // fromJulian inverts julian, giving back the same year, month and day.
    const Date d = Date::fromJulian(2460311);
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 1);
    EXPECT_EQ(d.day(), 1);
}

TEST(DateTest, StoredFormRoundTripsAndRejectsInvalid) {
    struct Case {
        const char* stored;
        bool valid;
    };
    // 2024 is a leap year and 2023 is not; blank, all-zero, month 13 and seven-character texts are
    // refused.
    for (const Case c : {Case{"20240229", true}, Case{"20230229", false}, Case{"        ", false},
                         Case{"00000000", false}, Case{"20241301", false}, Case{"2024011", false},
                         Case{"19000228", true}}) {
        const Date d = Date::fromDtos(c.stored);
        EXPECT_EQ(!d.empty(), c.valid) << c.stored;
        if (c.valid) {
            EXPECT_EQ(d.dtos(), c.stored);
        }
    }
    // A default Date is empty and stores as eight blanks.
    EXPECT_EQ(Date().dtos(), "        ");
}

TEST(DateTest, DisplayFormParsesAndPrints) {
    EXPECT_EQ(Date::parse("1.2.2024")->toString(), "01.02.2024");
    EXPECT_EQ(Date::parse("31.12.1999")->dtos(), "19991231");
    EXPECT_TRUE(Date::parse("  ")->empty());
    EXPECT_FALSE(Date::parse("31.02.2024").has_value());
    // Two-digit years are refused.
    EXPECT_FALSE(Date::parse("1.2.24").has_value());
    EXPECT_FALSE(Date::parse("x").has_value());
    EXPECT_EQ(Date().toString(), "");
}

TEST(DateTest, LongDigitRunsAreRefusedNotWrapped) {
    // 4294967297 wraps to 1 in 32 bits; a wrapped value must never pass as a day or month.
    for (const char* text : {"4294967297.01.2020", "01.4294967297.2020", "1.1.4294969316",
                             "99999999999999999999.1.2020", "1.1.000000000002020"}) {
        EXPECT_FALSE(Date::parse(text).has_value()) << text;
    }
    // Leading zeros are allowed when the value itself is small.
    EXPECT_EQ(Date::parse("000000001.000000001.2020")->dtos(), "20200101");
}

}  // namespace
}  // namespace xbase
