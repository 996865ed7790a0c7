#pragma once
// Checks a package archive and unpacks it in one pass: every entry is decompressed once, and
// its CRC (or AES authentication code) is checked while its bytes are written below a staging
// folder. Whether the staging folder's contents are then used is the caller's decision.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kvo/acquisition/entry_name.h"

namespace kvo {

struct ArchiveLimits {
    // An entry that declares more uncompressed bytes than this, or yields more than it
    // declares, makes the archive damaged.
    std::uint64_t maxEntrySize = std::uint64_t{4} << 30;
};

struct ExtractedEntry {
    std::string name;  // as stored in the archive
    EntryPath path;    // where it lies below the staging folder
    std::uint64_t size = 0;
};

// Unpacks every entry of `archive` below `stagingDir` (which must exist), decrypting with
// `password` where an entry is encrypted. Returns the entries in archive order.
// Throws ArchiveDamaged at the first entry that fails: unreadable or inconsistent archive,
// wrong password, CRC or authentication mismatch, a refused name (absolute, drive letter, ".."),
// a link or special file, two entries for one file, a size above `limits`. Throws
// std::filesystem::filesystem_error when the staging folder cannot be written. Either way the
// staging folder may hold a part of the entries. `tick` is called after every chunk written.
std::vector<ExtractedEntry> extractVerified(const std::filesystem::path& archive,
                                            const std::string& password,
                                            const std::filesystem::path& stagingDir,
                                            const ArchiveLimits& limits,
                                            const std::function<void()>& tick);

}  // namespace kvo
