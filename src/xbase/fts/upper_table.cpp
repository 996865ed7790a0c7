/*
 * Builds the 256-entry case map by upper-casing all byte values in one upperCase call; any byte
 * past the converted string's length maps to itself.
 */
#include "xbase/fts/upper_table.h"

#include <string>

namespace xbase::fts {

UpperTable upperTableFor(CodePage cp) {
    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c)
        all[c] = static_cast<char>(c);
    const std::string upper = upperCase(all, cp);
    UpperTable table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(c < static_cast<int>(upper.size()) ? upper[c] : c);
    return table;
}

}  // namespace xbase::fts
