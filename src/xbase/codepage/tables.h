#pragma once
// Fixed per-page tables behind the conversions in codepage.h. Internal to the codepage folder.

#include <array>

#include "xbase/codepage/codepage.h"

namespace xbase::codepage_detail {

struct PageTables {
    std::array<char16_t, 256> unicode;     // byte -> code point (all in the BMP)
    std::array<unsigned char, 256> upper;  // byte -> its upper-case byte (itself if none)
    std::array<unsigned char, 256> lower;  // byte -> its lower-case byte (itself if none)
};

// The tables of `cp`; they live for the whole program.
const PageTables& tablesFor(CodePage cp);

}  // namespace xbase::codepage_detail
