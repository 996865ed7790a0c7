#pragma once
// Bit signatures of full-text (HiPer-SEEK style) index entries.
//
// An entry is a bit set of 8 * entrySize bits; every pair of adjacent bytes of a text sets one
// bit chosen by a hash, and bit 0 (mask 0x80 of byte 0) is reserved for the deleted mark. A text
// may contain a search string only when its signature holds every bit of the string's
// signature. Layout and hashing: formats/hsx.md, section 3.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace xbase::fts {

using Signature = std::vector<std::uint8_t>;
using UpperTable = std::array<std::uint8_t, 256>;

// How a file turns text into bits. Always taken from the file's header, never from defaults,
// or searches would hash differently from the stored entries.
struct SignatureRules {
    int entrySize = 32;       // 16, 32 or 64 bytes
    bool ignoreCase = true;   // fold case before hashing
    int filterType = 1;       // 1: 7-bit, 2: every byte, 3: national letters with `upper`
    bool hashLetters = true;  // letter pairs A..Z use the fixed pair table
    // Upper-case map of the code page used with filter 3 (filters 1 and 2 fold ASCII only).
    UpperTable upper = asciiUpper();

    static UpperTable asciiUpper();
};

// The signature of `text` (bytes of the file's code page): entrySize bytes, deleted mark clear.
// REQUIRES: rules.entrySize is 16, 32 or 64.
Signature computeSignature(std::string_view text, const SignatureRules& rules);

// True when `entry` holds every bit of `query` (both of the same size). The deleted mark of the
// entry does not matter because a query never sets bit 0.
bool containsAll(const std::uint8_t* entry, const Signature& query);

}  // namespace xbase::fts
