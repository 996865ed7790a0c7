#pragma once
// Which archive entry names may be unpacked, and where they land. The package comes from
// outside, so a name must never reach beyond the unpack folder: absolute names, drive letters,
// ".." parts and names with control characters are refused. Backslashes count as folder
// separators, as on the system that writes the packages.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kvo {

struct EntryPath {
    std::filesystem::path relative;  // relative path below the unpack folder, '/'-separated
    bool directory = false;          // the name ends in a separator
};

// The entry's place below the unpack folder, or nullopt when the name is refused (also for an
// empty name or one that is only separators and "." parts).
std::optional<EntryPath> safeEntryPath(std::string_view name);

// The part after the last separator, ASCII letters upper-cased: the form the run log shows.
std::string entryLogName(std::string_view name);

}  // namespace kvo
