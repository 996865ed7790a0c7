#include <array>

#include "xbase/codepage/codepage.h"

namespace xbase {

namespace {

// Key byte for every Windows-1250 byte. Letters get consecutive keys from '@' in the Slovenian
// alphabet; the 7-bit national forms (the bytes that 7-bit Slovenian text puts where ASCII has
// brackets and similar signs) share the key of their accented letter; all else keeps itself.
constexpr std::array<unsigned char, 256> buildSortnameTable() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    // One row per letter of the alphabet in order: upper, lower, and the 7-bit forms (0 = none).
    constexpr unsigned char kAlphabet[][4] = {
        {'A', 'a', 0, 0},       {'B', 'b', 0, 0}, {'C', 'c', 0, 0},        {0xC6, 0xE6, ']', '}'},
        {0xC8, 0xE8, '^', '~'}, {'D', 'd', 0, 0}, {0xD0, 0xF0, '\\', '|'}, {'E', 'e', 0, 0},
        {'F', 'f', 0, 0},       {'G', 'g', 0, 0}, {'H', 'h', 0, 0},        {'I', 'i', 0, 0},
        {'J', 'j', 0, 0},       {'K', 'k', 0, 0}, {'L', 'l', 0, 0},        {'M', 'm', 0, 0},
        {'N', 'n', 0, 0},       {'O', 'o', 0, 0}, {'P', 'p', 0, 0},        {'Q', 'q', 0, 0},
        {'R', 'r', 0, 0},       {'S', 's', 0, 0}, {0x8A, 0x9A, '[', '{'},  {'T', 't', 0, 0},
        {'U', 'u', 0, 0},       {'V', 'v', 0, 0}, {'W', 'w', 0, 0},        {'X', 'x', 0, 0},
        {'Y', 'y', 0, 0},       {'Z', 'z', 0, 0}, {0x8E, 0x9E, '@', '`'},
    };
    unsigned char key = '@';
    for (const auto& row : kAlphabet) {
        for (unsigned char b : row) {
            if (b != 0)
                t[b] = key;
        }
        ++key;
    }
    return t;
}

constexpr std::array<unsigned char, 256> kSortname = buildSortnameTable();

static_assert(kSortname['E'] == 'G' && kSortname['S'] == 'U' && kSortname['Z'] == ']');
static_assert(kSortname[0x9E] == '^' && kSortname['0'] == '0');

}  // namespace

std::string sortnameKey(std::string_view cp1250) {
    std::string out(cp1250.size(), '\0');
    for (std::size_t i = 0; i < cp1250.size(); ++i)
        out[i] = static_cast<char>(kSortname[static_cast<unsigned char>(cp1250[i])]);
    return out;
}

}  // namespace xbase
