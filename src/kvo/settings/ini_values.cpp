/*
 * Turns settings text into ints and dates and back. parseIniInt strips one sign and a hex prefix.
 * digitsValue then requires digits only, and the value is range-checked as 64 bits before
 * narrowing to int.
 */
#include "kvo/settings/ini_values.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace kvo {

namespace {

constexpr std::string_view kDayZero = "30.12.1899";

// Returns nothing for an empty text, a second sign (so "--5" fails), a trailing non-digit or a
// value beyond int64, because from_chars must consume every character.
std::optional<std::int64_t> digitsValue(std::string_view digits, int base) {
    std::int64_t v = 0;
    if (digits.empty() || digits.front() == '-' || digits.front() == '+')
        return std::nullopt;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> parseIniInt(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::optional<std::int64_t> v;
    // The size checks send a bare "0x" or "$" to the decimal branch, where it fails. "-$1F" gives
    // 31 here and -31 below, and "0x80000000" is rejected as above INT_MAX.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = digitsValue(text.substr(2), 16);
    else if (text.size() > 1 && text[0] == '$')
        v = digitsValue(text.substr(1), 16);
    else
        v = digitsValue(text, 10);
    if (!v)
        return std::nullopt;
    const std::int64_t signedValue = negative ? -*v : *v;
    if (signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(signedValue);
}

std::optional<xbase::Date> parseIniDate(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (text == kDayZero)
        return xbase::Date();
    const auto date = xbase::Date::parse(text);
    if (!date || date->empty())
        return std::nullopt;  // blank text is not a date here
    return date;
}

std::string formatIniDate(xbase::Date date) {
    return date.empty() ? std::string(kDayZero) : date.toString();
}

}  // namespace kvo
