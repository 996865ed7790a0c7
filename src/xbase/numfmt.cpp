#include "xbase/numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace xbase {

namespace {

// Harbour keeps at most this many significant digits when it writes a number.
constexpr int kSignificantDigits = 16;
// Below this every whole number is exact in a double and has at most 15 digits.
constexpr double kExactIntegers = 1e15;

// A positive finite value as decimal digits: value = 0.digits x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal scientific(double a, int precision) {
    char buf[64];
    const auto res =
        precision < 0
            ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision);
    Decimal d;
    const char* p = buf;
    for (; p != res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.digits.push_back(*p);
    }
    int exp = 0;
    if (p != res.ptr) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, res.ptr, exp);
    }
    d.exponent = exp + 1;
    return d;
}

// The shortest decimal form that reads back as `a`, cut to 16 significant digits. Rounding
// then works on what the user wrote (8.995), not on the binary value just below it.
Decimal decimalForm(double a) {
    Decimal d = scientific(a, -1);
    if (static_cast<int>(d.digits.size()) > kSignificantDigits)
        d = scientific(a, kSignificantDigits - 1);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

char digitAt(const Decimal& d, int power) {
    const int idx = d.exponent - 1 - power;
    if (idx < 0 || idx >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[static_cast<std::size_t>(idx)];
}

// Digits of `d` rounded half-up to `decimals` places: at least one integer digit, then exactly
// `decimals` fraction digits (no point).
std::string roundedDigits(const Decimal& d, int decimals) {
    const int intCount = std::max(d.exponent, 1);
    std::string out;
    out.reserve(static_cast<std::size_t>(intCount) + static_cast<std::size_t>(decimals) + 1);
    for (int power = intCount - 1; power >= -decimals; --power)
        out.push_back(digitAt(d, power));
    if (digitAt(d, -decimals - 1) >= '5') {
        std::size_t i = out.size();
        while (i > 0 && out[i - 1] == '9')
            out[--i] = '0';
        if (i == 0)
            out.insert(out.begin(), '1');
        else
            ++out[i - 1];
    }
    return out;
}

std::string stars(int width, bool* overflow) {
    if (overflow)
        *overflow = true;
    return std::string(static_cast<std::size_t>(width), '*');
}

// N fields are at most a few dozen bytes wide; longer digit runs take the slow path.
constexpr std::size_t kMaxParsedDigits = 40;

// `count` digits with the last `fraction` of them after the point, correctly rounded.
double decimalToDouble(const char* digits, std::size_t count, std::size_t fraction) {
    // Up to 15 digits the mantissa and the power of ten are exact doubles, so one division
    // gives the correctly rounded value; that covers every ordinary field.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (count <= 15) {
        std::int64_t mantissa = 0;
        for (std::size_t k = 0; k < count; ++k)
            mantissa = mantissa * 10 + (digits[k] - '0');
        return static_cast<double>(mantissa) / kPow10[fraction];
    }
    char text[kMaxParsedDigits + 2];
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k == count - fraction)
            text[n++] = '.';
        text[n++] = digits[k];
    }
    double v = 0;
    std::from_chars(text, text + n, v);
    return v;
}

// Fields with more digits than kMaxParsedDigits: rare enough to build a string.
double slowParse(std::string_view field) {
    std::string clean;
    std::size_t i = field.find_first_not_of(" +-");
    bool point = false;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c < '0' || c > '9') {
            break;
        }
        clean.push_back(c);
    }
    if (!clean.empty() && clean.front() == '.')
        clean.insert(clean.begin(), '0');
    double v = 0;
    std::from_chars(clean.data(), clean.data() + clean.size(), v);
    return v;
}

}  // namespace

std::string formatNumber(double value, int width, int decimals, bool* overflow) {
    if (overflow)
        *overflow = false;
    if (width <= 0)
        return {};
    decimals = std::max(decimals, 0);
    if (!std::isfinite(value) || (decimals > 0 && decimals > width - 2))
        return stars(width, overflow);
    const double a = std::fabs(value);
    if (decimals == 0 && a < kExactIntegers && a == std::trunc(a)) {
        // Whole numbers without decimals (keys like STR(NUMBER,5)): the digits go straight
        // to their place, right-aligned.
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(a));
        const auto count = static_cast<std::size_t>(res.ptr - buf);
        const bool minus = value < 0 && a != 0;
        if (count + (minus ? 1 : 0) > static_cast<std::size_t>(width))
            return stars(width, overflow);
        std::string text(static_cast<std::size_t>(width), ' ');
        char* at = text.data() + text.size() - count;
        std::memcpy(at, buf, count);
        if (minus)
            at[-1] = '-';
        return text;
    }
    // Digits of the rounded value, the last `decimals` of them after the point.
    std::string digits;
    if (a < kExactIntegers && a == std::trunc(a)) {
        // Whole numbers (counters, record numbers, amounts without cents) need no rounding.
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(a));
        digits.assign(buf, res.ptr);
        digits.append(static_cast<std::size_t>(decimals), '0');
    } else {
        const Decimal d = decimalForm(a);
        // A huge exponent overflows anyway; refuse before building a long string.
        if (d.exponent > width)
            return stars(width, overflow);
        digits = roundedDigits(d, decimals);
    }
    const std::size_t intCount = digits.size() - static_cast<std::size_t>(decimals);
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    const bool minus = value < 0 && !zero;
    const std::size_t length = (minus ? 1 : 0) + digits.size() + (decimals > 0 ? 1 : 0);
    if (length > static_cast<std::size_t>(width))
        return stars(width, overflow);
    std::string text(static_cast<std::size_t>(width) - length, ' ');
    if (minus)
        text.push_back('-');
    text.append(digits, 0, intCount);
    if (decimals > 0) {
        text.push_back('.');
        text.append(digits, intCount);
    }
    return text;
}

double parseNumber(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    // Digits of the integer and fraction parts, without the point: the mantissa.
    char digits[kMaxParsedDigits];
    std::size_t count = 0;
    std::size_t fraction = 0;
    bool overflow = false;
    const auto take = [&](bool isFraction) {
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
            if (count == sizeof digits) {
                overflow = true;
            } else {
                digits[count++] = field[i];
                fraction += isFraction ? 1 : 0;
            }
        }
    };
    take(false);
    if (i < field.size() && field[i] == '.') {
        ++i;
        take(true);
    }
    if (count == 0)
        return 0;
    const double v = overflow ? slowParse(field) : decimalToDouble(digits, count, fraction);
    return negative ? -std::fabs(v) : std::fabs(v);
}

}  // namespace xbase
