/*
 * Checks the text rules for integers and dates in INI settings. Each case pairs an input with the
 * expected parse, and nullopt marks text that must be rejected. Date formatting is also checked,
 * including for the default date.
 */
#include "kvo/settings/ini_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kvo {
namespace {

TEST(IniValues, IntegersMustBeWholeNumbers) {
    // The cases show decimal with an optional sign, hex with a 0x or $ prefix, and the full int
    // range. 2147483648, one past the top, must fail rather than wrap.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"0", 0},
        {"1", 1},
        {"-1", -1},
        {"+7", 7},
        {"2024", 2024},
        {"0x1F", 31},
        {"$ff", 255},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"true", std::nullopt},
        {"55zz", std::nullopt},  // Windows would say 55; the settings' rule says "not a number"
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseIniInt(text), expected) << "'" << text << "'";
}

TEST(IniValues, DatesAndTheEmptyDate) {
    const auto date = [](int y, int m, int d) { return xbase::Date::fromYmd(y, m, d); };
    // Day and month may have one digit but are written back with two. 30.12.1899 stands for the
    // default xbase::Date. An empty string, a day February does not have and year-first order are
    // refused.
    const std::vector<std::pair<std::string, std::optional<xbase::Date>>> cases = {
        {"01.02.2024", date(2024, 2, 1)},
        {"1.2.2024", date(2024, 2, 1)},
        {"30.12.1899", xbase::Date()},
        {"", std::nullopt},
        {"31.02.2024", std::nullopt},
        {"2024-02-01", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseIniDate(text), expected) << "'" << text << "'";
    EXPECT_EQ(formatIniDate(date(2024, 2, 1)), "01.02.2024");
    EXPECT_EQ(formatIniDate(xbase::Date()), "30.12.1899");
}

}  // namespace
}  // namespace kvo
