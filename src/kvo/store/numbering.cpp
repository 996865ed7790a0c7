/*
 * Builds and steps six-character document numbers made of two year characters and a four-character
 * serial. shiftNumber moves a number by a location's difference. successorNumber gives the next
 * serial, and once the digits run out it switches to a letter plus three digits. displayNumber and
 * invoiceLabel form the printed label, while the anonymous helpers pad, check digits, parse
 * strictly and raise NumberError.
 */
#include "kvo/store/numbering.h"

#include <charconv>
#include <cstdio>

namespace kvo {

namespace {

std::string padLeft(std::string text, std::size_t width, char fill) {
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

// An integer in the strict sense: optional minus, then only digits.
bool parseInteger(std::string_view text, long long& value) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    // ptr == end rejects any trailing character, such as "12 " or "1A".
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool digitsOnly(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

[[noreturn]] void noSuccessor(std::string_view number) {
    throw NumberError("Številka dokumenta \"" + std::string(number) +
                      "\" ni pravilna; naslednje številke ni mogoče določiti.");
}

}  // namespace

std::string shiftNumber(std::string_view number, long long difference) {
    long long value = 0;
    if (!parseInteger(number, value))
        return std::string(number);
    // Example: "240015" with difference 100 gives "240115"; "15" with difference 0 gives "000015".
    return padLeft(std::to_string(value + difference), 6, '0');
}

std::string successorNumber(std::string_view number) {
    if (number.size() != 6)
        noSuccessor(number);
    const std::string_view year = number.substr(0, 2);
    const std::string_view serial = number.substr(2);
    // Compared as text, so "A123" sorts after "9999" and, like "9999" itself, takes the letter
    // branch.
    if (serial < std::string_view("9999")) {
        long long value = 0;
        if (!digitsOnly(number) || !parseInteger(number, value))
            noSuccessor(number);
        return padLeft(std::to_string(value + 1), 6, '0');
    }
    const char lead = serial.front();
    long long k = 0;
    if (!digitsOnly(serial.substr(1)) || !parseInteger(serial.substr(1), k))
        noSuccessor(number);
    // Only 999 passes this test: "249999" gives "24A000" and "24A999" gives "24B000".
    if (k > 998) {
        const char next = lead == '9' ? 'A' : static_cast<char>(lead + 1);
        return std::string(year) + next + "000";
    }
    return std::string(year) + lead + padLeft(std::to_string(k + 1), 3, '0');
}

std::string displayNumber(std::string_view number) {
    std::string_view serial = number.substr(number.size() < 2 ? number.size() : 2);
    // At least one character is kept: "240000" displays as "   0/24".
    while (serial.size() > 1 && serial.front() == '0')
        serial.remove_prefix(1);
    return padLeft(std::string(serial), 4, ' ') + "/" + std::string(number.substr(0, 2));
}

std::string invoiceLabel(std::string_view number) {
    return "RA " + displayNumber(number);
}

}  // namespace kvo
