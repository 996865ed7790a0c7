#include "xbase/numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace xbase {

namespace {

// Harbour keeps at most this many significant digits when it writes a number.
constexpr int kSignificantDigits = 16;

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
    out.reserve(static_cast<std::size_t>(intCount + decimals + 1));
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

}  // namespace

std::string formatNumber(double value, int width, int decimals, bool* overflow) {
    if (overflow)
        *overflow = false;
    if (width <= 0)
        return {};
    decimals = std::max(decimals, 0);
    if (!std::isfinite(value))
        return stars(width, overflow);
    const Decimal d = decimalForm(std::fabs(value));
    // Cheap refusals first, so huge exponents or decimals never build long strings.
    if (d.exponent > width || (decimals > 0 && decimals + 2 > width))
        return stars(width, overflow);
    const std::string digits = roundedDigits(d, decimals);
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string text;
    if (value < 0 && !zero)
        text.push_back('-');
    const std::size_t intCount = digits.size() - static_cast<std::size_t>(decimals);
    text.append(digits, 0, intCount);
    if (decimals > 0) {
        text.push_back('.');
        text.append(digits, intCount);
    }
    if (text.size() > static_cast<std::size_t>(width))
        return stars(width, overflow);
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

double parseNumber(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    std::string clean;
    const auto takeDigits = [&] {
        while (i < field.size() && field[i] >= '0' && field[i] <= '9')
            clean.push_back(field[i++]);
    };
    takeDigits();
    const std::size_t intDigits = clean.size();
    if (i < field.size() && field[i] == '.') {
        ++i;
        clean.push_back('.');
        takeDigits();
    }
    if (clean.find_first_of("0123456789") == std::string::npos)
        return 0;
    if (intDigits == 0)
        clean.insert(clean.begin(), '0');
    double v = 0;
    std::from_chars(clean.data(), clean.data() + clean.size(), v);
    return negative ? -v : v;
}

}  // namespace xbase
