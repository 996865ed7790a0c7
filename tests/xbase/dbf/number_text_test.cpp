#include "xbase/dbf/number_text.h"

#include <gtest/gtest.h>

#include <random>

#include "xbase/numfmt.h"

namespace xbase {
namespace {

// The quick path must give exactly formatNumber's text whenever it answers.
TEST(QuickNumberText, AgreesWithFormatNumberWheneverItAnswers) {
    std::mt19937_64 rng(852);
    std::uniform_int_distribution<int> decimalsOf(0, 6), digitsOf(0, 12), sign(0, 1);
    int answered = 0;
    for (int i = 0; i < 300000; ++i) {
        const int decimals = decimalsOf(rng);
        const int width = decimals + 2 + digitsOf(rng) % 10;
        // Values with few decimals (as amounts are), half-way points and arbitrary ones.
        const double base = static_cast<double>(rng() % 100000000) / 1000.0;
        double value = i % 3 == 0 ? base : i % 3 == 1 ? base + 0.005 : base * 1.37e-3;
        if (sign(rng))
            value = -value;
        char quick[32];
        if (!quickNumberText(value, width, decimals, quick))
            continue;
        ++answered;
        bool overflow = false;
        const std::string slow = formatNumber(value, width, decimals, &overflow);
        ASSERT_FALSE(overflow);
        ASSERT_EQ(std::string(quick, static_cast<std::size_t>(width)), slow)
            << value << " in N(" << width << "," << decimals << ")";
    }
    EXPECT_GT(answered, 100000);
    for (const double v : {8.995, 99.995, 0.125, -0.005, 2.5}) {
        char quick[32];
        EXPECT_FALSE(quickNumberText(v, 8, v == 2.5 ? 0 : 2, quick)) << v;  // half-way points
    }
    char quick[32];
    EXPECT_FALSE(quickNumberText(123456, 5, 0, quick));  // overflow is formatNumber's to report
}

}  // namespace
}  // namespace xbase
