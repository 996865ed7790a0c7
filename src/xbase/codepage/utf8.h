#pragma once
// Minimal UTF-8 encoding and decoding for the code page conversions. Internal to codepage/.

#include <cstddef>
#include <string>
#include <string_view>

namespace xbase::codepage_detail {

// Appends the UTF-8 form of `cp` (REQUIRES: cp <= 0x10FFFF and not a surrogate).
void appendUtf8(std::string& out, char32_t cp);

// Decodes one well-formed UTF-8 sequence at `text[pos]` (REQUIRES: pos < text.size()).
// Returns its length and sets `cp`, or returns 0 when the bytes there are not a valid sequence
// (overlong forms, surrogates, values above U+10FFFF and cut sequences are invalid).
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t& cp);

}  // namespace xbase::codepage_detail
