#pragma once
// New partner and material codes under a code template (settings PSIF and MSIF): four
// characters, each position counting up to the template's character there. A character's
// successor is the next one in code order, except that "N" is followed by "P" ("O" is never
// used) and "9" by "A".

#include <optional>
#include <string>
#include <string_view>

namespace kvo {

// `novasifra`: the code after `last` under `templ` (upper-cased; "9999" when empty): the
// rightmost position still below the template's character is raised and every position after
// it becomes "0". Nothing when no position can be raised. 0109 -> 0110 under "9999", 010A
// under "ZZZZ".
std::optional<std::string> novasifra(std::string_view last, std::string_view templ);

// `novasifram`: the same for material codes, where the first character never changes (only
// positions 4, 3 and 2 are raised).
std::optional<std::string> novasifram(std::string_view last, std::string_view templ);

}  // namespace kvo
