#pragma once
// Numbers as the text of N/F fields: the one formatter behind field writes, STR() and index
// keys, and the one reader behind field reads, so a value written and read back agrees with
// what other xBase programs see in the same bytes.

#include <string>
#include <string_view>

namespace xbase {

// Formats `value` into exactly `width` bytes as an N field of `width` and `decimals` stores it:
// right-aligned with leading blanks, `decimals` digits after a '.', at least one digit before
// it, '-' directly before the first digit. Rounds half away from zero on the decimal form of
// the value (8.995 -> 9.00), keeps at most 16 significant digits (later ones become 0), and
// writes no sign on a value that rounds to zero.
// When the text does not fit (or the value is not finite) the result is `width` asterisks and
// `*overflow` (if given) is set to true; otherwise it is set to false.
// A `decimals` below 0 counts as 0; a `width` of 0 or less gives "".
std::string formatNumber(double value, int width, int decimals, bool* overflow = nullptr);

// Reads the text of an N/F field: leading blanks, an optional sign, digits, an optional '.'
// and digits; reading stops at the first other byte. All blanks, a field of asterisks or no
// digits at all read as 0.
double parseNumber(std::string_view field);

}  // namespace xbase
