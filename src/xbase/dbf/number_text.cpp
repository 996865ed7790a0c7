#include "xbase/dbf/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace xbase {

bool quickNumberText(double value, int width, int decimals, char* out) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals > 9 || width <= 0 || width > 24 || !std::isfinite(value))
        return false;
    const double scaled = std::fabs(value) * kPow10[decimals];
    // Below 2^32 the product is within a few millionths of a unit of the decimal value the
    // double stands for, so when it lies clearly away from a half-way point the decimal
    // rounding formatNumber does lands on the same whole number as this one.
    if (scaled >= 4294967296.0)
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction > 0.49 && fraction < 0.51)
        return false;
    std::uint64_t units = static_cast<std::uint32_t>(whole) + std::uint64_t{fraction >= 0.5};
    const bool negative = value < 0 && units != 0;  // no sign on what rounds to zero
    char digits[32];
    int n = 0;
    for (int i = 0;; ++i) {
        if (i == decimals && decimals > 0)
            digits[n++] = '.';
        digits[n++] = static_cast<char>('0' + units % 10);
        units /= 10;
        if (i >= decimals && units == 0)
            break;
    }
    if (negative)
        digits[n++] = '-';
    if (n > width)
        return false;  // overflow: formatNumber decides and reports
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    for (int i = 0; i < n; ++i)
        out[width - 1 - i] = digits[i];
    return true;
}

}  // namespace xbase
