#include "xbase/io/case_blind.h"

#include <cstdint>

#include "xbase/io/utf8_path.h"

namespace xbase {

namespace {

// Decodes one UTF-8 character at `i` (advancing it); a malformed byte stands for itself.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b1 & 0xC0) == 0x80) {
            i += 2;
            return ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
        }
    }
    ++i;
    return b0;
}

// Lower case of the letters a name of the books can hold: ASCII, Latin-1 and Latin Extended-A
// (where upper and lower case letters alternate, upper first except in two runs).
std::uint32_t foldCase(std::uint32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        const bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (c == 0x178)
            return 0xFF;
        const bool isUpper = oddIsUpper ? (c % 2 == 1) : (c % 2 == 0);
        return isUpper ? c + 1 : c;
    }
    return c;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (foldCase(nextCodepoint(a, i)) != foldCase(nextCodepoint(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

std::optional<std::filesystem::path> resolveCaseBlind(const std::filesystem::path& path,
                                                      const NameLookup& lookup) {
    if (lookup.exists(path))
        return path;
    std::filesystem::path current = path.root_path();
    for (const auto& part : path.relative_path()) {
        const std::filesystem::path candidate = current / part;
        const std::string name = part.string();
        if (name == "." || name == ".." || lookup.exists(candidate)) {
            current = candidate;
            continue;
        }
        std::optional<std::string> best;
        for (const std::string& entry : lookup.list(current.empty() ? "." : current)) {
            if (sameNameIgnoringCase(entry, name) && (!best || entry < *best))
                best = entry;
        }
        if (!best)
            return std::nullopt;
        current /= pathFromUtf8(*best);
    }
    return current;
}

}  // namespace xbase
