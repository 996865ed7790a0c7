/*
 * Validates an archive entry name by refusing a leading separator, control characters, DEL and
 * ':', then splitting at both separator kinds and rebuilding the path part by part, skipping empty
 * and "." parts and refusing "..". entryLogName uses the same separator rule.
 */
#include "kvo/acquisition/entry_name.h"

#include <vector>

#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Yields one part more than there are separators, empty ones included: "a//b/" gives "a", "", "b",
// "".
std::vector<std::string_view> splitParts(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool hasForbiddenCharacter(std::string_view name) {
    for (char c : name) {
        // ':' covers drive letters and alternate data streams anywhere in the name.
        if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == 0x7F)
            return true;
    }
    return false;
}

}  // namespace

std::optional<EntryPath> safeEntryPath(std::string_view name) {
    if (name.empty() || isSeparator(name.front()) || hasForbiddenCharacter(name))
        return std::nullopt;
    EntryPath out;
    out.directory = isSeparator(name.back());
    for (std::string_view part : splitParts(name)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        out.relative /= xbase::pathFromUtf8(part);
    }
    // Names such as "." or "./." leave no part and are refused.
    if (out.relative.empty())
        return std::nullopt;
    return out;
}

// Example: "dir\data.dbf" gives "DATA.DBF"; bytes above 0x7F are left as they are.
std::string entryLogName(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isSeparator(name[i]))
            start = i + 1;
    }
    std::string out(name.substr(start));
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace kvo
