#pragma once
// The two single-byte code pages of the books and conversions to and from UTF-8, the text form
// used everywhere inside the program. Tables opened with OEM translation store CP852; tables
// without it (conversion table, register), settings and log files use Windows-1250.

#include <string>
#include <string_view>

namespace xbase {

enum class CodePage { Cp852, Cp1250 };

// Bytes of `cp` to UTF-8. Every byte maps to some character (undefined ones to U+FFFD is never
// needed: both pages define all 256 positions).
std::string toUtf8(std::string_view bytes, CodePage cp);
// UTF-8 to bytes of `cp`. A character the page lacks becomes '?'; invalid UTF-8 sequences are
// taken byte by byte as Windows-1250 so no input is lost silently.
std::string fromUtf8(std::string_view utf8, CodePage cp);
// Converts between the two pages directly.
std::string convert(std::string_view bytes, CodePage from, CodePage to);

// Upper / lower case of every letter the page holds, accented letters included.
std::string upperCase(std::string_view bytes, CodePage cp);
std::string lowerCase(std::string_view bytes, CodePage cp);
// UTF-8 text upper-cased as Windows does for file and folder names (letters of Windows-1250).
std::string upperUtf8(std::string_view utf8);

// The collation key of the Slovenian name order on Windows-1250 bytes: the same length as the
// input, case-blind, C < Ć < Č < D < Đ < E ... S < Š < T ... Z < Ž, the 7-bit letter forms
// taking the key of the accented letter. Used by SORTNAME() and the `sortname` routine.
std::string sortnameKey(std::string_view cp1250);

}  // namespace xbase
