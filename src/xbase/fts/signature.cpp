#include "xbase/fts/signature.h"

#include <cstddef>

namespace xbase::fts {

namespace {

// Bit index of a pair of upper-case letters, rows = first letter, columns = second letter.
// Part of the file format: files written with the letter-hash flag (32-byte entries, case
// folded) use it, and a different table would make every stored letter pair unfindable.
// clang-format off
constexpr std::uint8_t kLetterPairBit[26][26] = {
    /* A */ {7, 102, 222, 185, 19, 48, 167, 4, 173, 4, 79, 251, 194, 250, 7, 187, 7, 251, 209, 249, 41, 101, 39, 29, 71, 40},
    /* B */ {156, 3, 7, 7, 149, 7, 7, 7, 172, 7, 7, 100, 7, 7, 148, 7, 7, 107, 38, 7, 126, 7, 7, 7, 7, 7},
    /* C */ {234, 7, 38, 7, 229, 7, 7, 208, 145, 7, 116, 106, 7, 7, 253, 7, 7, 166, 40, 237, 129, 7, 7, 7, 63, 4},
    /* D */ {125, 4, 4, 29, 253, 7, 28, 7, 226, 7, 7, 3, 3, 4, 128, 7, 7, 124, 44, 4, 115, 7, 4, 7, 37, 7},
    /* E */ {193, 37, 236, 198, 114, 94, 105, 3, 44, 7, 4, 245, 159, 251, 93, 151, 36, 248, 253, 252, 36, 70, 28, 147, 19, 4},
    /* F */ {92, 7, 7, 7, 123, 78, 7, 7, 180, 7, 7, 150, 7, 7, 122, 7, 7, 104, 4, 35, 55, 7, 7, 7, 7, 7},
    /* G */ {121, 7, 7, 7, 195, 7, 2, 86, 77, 7, 7, 85, 2, 76, 55, 7, 7, 179, 27, 4, 54, 7, 7, 7, 63, 7},
    /* H */ {197, 7, 7, 7, 228, 7, 7, 7, 164, 7, 7, 18, 4, 1, 220, 7, 7, 99, 7, 62, 35, 7, 7, 7, 169, 7},
    /* I */ {192, 98, 250, 207, 155, 143, 158, 1, 7, 7, 1, 212, 163, 248, 250, 97, 7, 178, 225, 252, 142, 120, 7, 4, 7, 84},
    /* J */ {4, 7, 7, 7, 34, 7, 7, 6, 6, 6, 6, 6, 6, 6, 15, 6, 6, 6, 6, 6, 34, 6, 6, 6, 6, 6},
    /* K */ {15, 6, 6, 6, 135, 6, 6, 6, 69, 6, 6, 4, 6, 14, 14, 6, 6, 6, 14, 6, 6, 6, 6, 6, 27, 6},
    /* L */ {253, 4, 13, 62, 251, 18, 4, 6, 255, 6, 26, 213, 17, 6, 238, 13, 6, 6, 83, 162, 154, 12, 6, 6, 134, 6},
    /* M */ {216, 54, 6, 6, 254, 6, 6, 6, 231, 6, 6, 6, 68, 12, 223, 140, 6, 6, 4, 6, 146, 6, 6, 6, 4, 6},
    /* N */ {230, 6, 204, 202, 252, 53, 246, 6, 227, 4, 53, 4, 4, 43, 205, 4, 6, 11, 201, 251, 75, 52, 11, 6, 33, 4},
    /* O */ {74, 96, 161, 171, 33, 73, 168, 17, 133, 4, 10, 243, 244, 248, 82, 219, 6, 250, 210, 215, 191, 52, 119, 51, 32, 4},
    /* P */ {186, 6, 6, 6, 232, 6, 6, 224, 160, 6, 6, 190, 6, 6, 217, 26, 6, 189, 32, 90, 67, 6, 6, 6, 51, 6},
    /* Q */ {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 111, 6, 6, 6, 6, 6, 6},
    /* R */ {249, 89, 117, 113, 250, 47, 110, 47, 252, 6, 46, 25, 199, 112, 249, 109, 6, 139, 183, 144, 138, 50, 10, 6, 153, 6},
    /* S */ {81, 6, 175, 5, 218, 9, 5, 170, 247, 5, 43, 66, 50, 16, 206, 177, 4, 5, 176, 252, 182, 5, 9, 5, 61, 5},
    /* T */ {242, 5, 16, 4, 249, 5, 5, 221, 248, 5, 5, 25, 8, 5, 241, 5, 5, 250, 49, 132, 152, 5, 4, 5, 181, 4},
    /* U */ {80, 95, 88, 61, 60, 8, 46, 5, 60, 5, 5, 214, 196, 184, 45, 131, 5, 203, 188, 174, 5, 5, 5, 4, 5, 5},
    /* V */ {137, 5, 5, 5, 200, 5, 5, 5, 130, 5, 5, 5, 5, 5, 49, 5, 5, 5, 5, 5, 4, 5, 5, 5, 5, 5},
    /* W */ {136, 5, 5, 5, 65, 5, 5, 31, 59, 5, 4, 4, 5, 23, 58, 5, 5, 4, 4, 5, 5, 5, 5, 5, 5, 5},
    /* X */ {4, 5, 23, 5, 31, 5, 5, 5, 24, 5, 5, 5, 5, 5, 22, 22, 5, 5, 5, 45, 5, 5, 5, 5, 30, 5},
    /* Y */ {30, 21, 42, 72, 21, 5, 4, 5, 4, 4, 4, 127, 20, 103, 20, 87, 4, 64, 108, 4, 4, 4, 4, 4, 4, 4},
    /* Z */ {42, 4, 4, 4, 56, 4, 4, 4, 24, 4, 4, 4, 4, 4, 41, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4},
};
// clang-format on

bool isUpperLetter(std::uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

std::uint8_t transform(std::uint8_t c, const SignatureRules& rules) {
    if (rules.ignoreCase) {
        c = rules.filterType == 3 ? rules.upper[c] : (c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    if (rules.filterType == 1) {
        // Upper-casing comes first, so a folded accented letter may lose its top bit afterwards.
        c &= 0x7F;
        if (c < 0x20 || c == 0x7F)
            c = 0x20;
    }
    return c;
}

}  // namespace

UpperTable SignatureRules::asciiUpper() {
    UpperTable table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return table;
}

Signature computeSignature(std::string_view text, const SignatureRules& rules) {
    const std::size_t size = static_cast<std::size_t>(rules.entrySize);
    const unsigned bits = static_cast<unsigned>(size * 8);
    const bool useTable = rules.hashLetters && bits == 256;
    Signature sig(size, 0);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const std::uint8_t c1 = transform(static_cast<std::uint8_t>(text[i]), rules);
        const std::uint8_t c2 = transform(static_cast<std::uint8_t>(text[i + 1]), rules);
        if (c1 == 0x20 || c1 == 0 || c2 == 0x20 || c2 == 0)
            continue;
        unsigned bit;
        if (useTable && isUpperLetter(c1) && isUpperLetter(c2)) {
            bit = kLetterPairBit[c1 - 'A'][c2 - 'A'];
        } else {
            bit = (c1 + 78u * c2) % (bits - 1);
            if (bit == 0)
                bit = 1;  // bit 0 is the deleted mark
        }
        sig[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    }
    return sig;
}

bool containsAll(const std::uint8_t* entry, const Signature& query) {
    for (std::size_t i = 0; i < query.size(); ++i) {
        if ((entry[i] & query[i]) != query[i])
            return false;
    }
    return true;
}

}  // namespace xbase::fts
