#pragma once
// A quick way to the text of an N field for the values that need no care: the result is the
// one formatNumber gives, or nothing when only formatNumber can tell (values near a rounding
// half-way point, large or non-finite values, overflow). Used on every numeric field write.

#include <optional>
#include <string_view>

namespace xbase {

// Writes the field text into `out` (exactly `width` bytes) and returns true, or returns false
// and leaves `out` alone.
bool quickNumberText(double value, int width, int decimals, char* out);

}  // namespace xbase
