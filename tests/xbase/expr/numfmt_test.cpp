/*
 * Table-driven checks of formatNumber, which turns a value, a width and a decimal count into
 * right-aligned field text, and of parseNumber, which reads such text back as a double. Each
 * format case also checks the overflow flag: it must be set exactly when the expected text holds
 * an asterisk, which is how a value that does not fit shows up.
 */
#include "xbase/numfmt.h"

#include <gtest/gtest.h>

#include <limits>

namespace xbase {
namespace {

struct FormatCase {
    double value;
    int width;
    int decimals;
    const char* text;
};

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, WritesFieldText) {
    const auto& c = GetParam();
    // Starts true so that a call which never clears the flag fails every case that fits.
    bool overflow = true;
    EXPECT_EQ(formatNumber(c.value, c.width, c.decimals, &overflow), c.text)
        << c.value << " in N(" << c.width << "," << c.decimals << ")";
    EXPECT_EQ(overflow, std::string(c.text).find('*') != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    FieldAndStrExamples, FormatNumberTest,
    ::testing::Values(FormatCase{12.345, 8, 2, "   12.35"}, FormatCase{-12.345, 8, 2, "  -12.35"},
                      FormatCase{0.5, 4, 0, "   1"}, FormatCase{-0.5, 4, 0, "  -1"},
                      FormatCase{123456, 5, 0, "*****"}, FormatCase{-123, 3, 0, "***"},
                      FormatCase{8.995, 6, 2, "  9.00"}, FormatCase{5, 6, 2, "  5.00"},
                      FormatCase{5, 10, 0, "         5"}, FormatCase{5, 3, 0, "  5"},
                      FormatCase{3.14159, 6, 2, "  3.14"}, FormatCase{-2.5, 5, 0, "   -3"},
                      FormatCase{42, 5, 0, "   42"}, FormatCase{0.5, 5, 2, " 0.50"},
                      // A value that rounds to zero carries no sign.
                      FormatCase{-0.001, 5, 2, " 0.00"}, FormatCase{-0.0, 3, 0, "  0"},
                      // Rounding that carries into a new digit can overflow.
                      FormatCase{99.995, 5, 2, "*****"}, FormatCase{99.994, 5, 2, "99.99"},
                      FormatCase{9.5, 2, 0, "10"}, FormatCase{-9.5, 2, 0, "**"},
                      // The sign counts towards the width; exact fit is fine.
                      FormatCase{-12, 3, 0, "-12"}, FormatCase{-1.5, 4, 1, "-1.5"},
                      FormatCase{1, 2, 1, "**"}, FormatCase{0, 1, 0, "0"},
                      // Decimal rounding on what was written, not on the binary value.
                      FormatCase{1.005, 5, 2, " 1.01"}, FormatCase{2.675, 5, 2, " 2.68"},
                      FormatCase{0.1 + 0.2, 6, 3, " 0.300"}, FormatCase{1e-300, 5, 2, " 0.00"},
                      // Beyond 16 significant digits the digits are zeros.
                      FormatCase{12345678901234567890.0, 20, 0, "12345678901234570000"},
                      FormatCase{1e300, 20, 0, "********************"},
                      FormatCase{std::numeric_limits<double>::infinity(), 4, 0, "****"},
                      FormatCase{std::numeric_limits<double>::quiet_NaN(), 3, 1, "***"},
                      FormatCase{5, 4, -1, "   5"},
                      FormatCase{1.5, 6, std::numeric_limits<int>::max(), "******"}));

// A width of zero or below yields an empty string instead of asterisks.
TEST(FormatNumber, NonPositiveWidthGivesEmptyText) {
    EXPECT_EQ(formatNumber(5, 0, 0), "");
    EXPECT_EQ(formatNumber(5, -3, 0), "");
}

// One field text and the double that parseNumber must return for it.
struct ParseCase {
    const char* field;
    double value;
};

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsFieldText) {
    EXPECT_DOUBLE_EQ(parseNumber(GetParam().field), GetParam().value) << GetParam().field;
}

// Blanks, an empty field and asterisks read as 0; reading stops at the first character that cannot
// continue the number, so " 12 34" gives 12, "12,5" gives 12 and "1.5E+10" gives 1.5 with no
// exponent.
INSTANTIATE_TEST_SUITE_P(
    FieldReadRules, ParseNumberTest,
    ::testing::Values(ParseCase{"   12.35", 12.35}, ParseCase{"  -12.35", -12.35},
                      ParseCase{"     ", 0}, ParseCase{"", 0}, ParseCase{"*****", 0},
                      ParseCase{"   42", 42}, ParseCase{" 0.50", 0.5}, ParseCase{"  .5", 0.5},
                      ParseCase{"  5.", 5}, ParseCase{"+7", 7}, ParseCase{"  -", 0},
                      ParseCase{" 12 34", 12}, ParseCase{"1.5E+10", 1.5}, ParseCase{"12,5", 12},
                      ParseCase{"-0.00", 0},
                      // Beyond 15 digits and beyond the digit buffer, still correctly rounded.
                      ParseCase{"12345678901234567", 12345678901234567.0},
                      ParseCase{" -0.1234567890123456789", -0.1234567890123456789},
                      ParseCase{"100000000000000000000000000000000000000000000.5", 1e44}));

}  // namespace
}  // namespace xbase
