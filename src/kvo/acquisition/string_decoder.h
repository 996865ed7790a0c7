#pragma once
// The string decoder that keeps the archive password and the file server's connection text out
// of plain sight. The encoded form is hexadecimal, one byte per digit pair; each byte is XORed
// with the high 8 bits of a 16-bit running key that starts at `seed` and after every byte
// becomes (key + encoded byte) * multiplier + addend, modulo 2^16. The three numbers come from
// the global settings file; they are never written into the program.

#include <cstdint>
#include <string>
#include <string_view>

namespace kvo {

struct DecoderKey {
    std::uint16_t seed = 0;
    std::uint16_t multiplier = 0;
    std::uint16_t addend = 0;
};

// Decodes `hexText` (either case). Returns the decoded bytes, read as UTF-8 text, or an empty
// string when a digit pair is not hexadecimal or the text has an odd number of digits.
std::string decodeString(std::string_view hexText, const DecoderKey& key);

// The inverse: upper-case hexadecimal of `plain` under `key`, so that
// decodeString(encodeString(p, k), k) == p. Used to store a new password or connection text.
std::string encodeString(std::string_view plain, const DecoderKey& key);

}  // namespace kvo
