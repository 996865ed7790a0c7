#pragma once
// Finding files without regard to case, as the suite's own file system does: every path
// component that has no exact match is matched against the names in its folder ignoring case.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// True when two UTF-8 file names are equal ignoring the case of ASCII letters and of the
// Latin letters with diacritics (Č/č, Š/š, Ž/ž, Ć/ć, Đ/đ, ...).
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// What resolveCaseBlind needs of a file system.
struct NameLookup {
    std::function<bool(const std::filesystem::path&)> exists;
    // The entry names of a folder; empty when it is missing or unreadable.
    std::function<std::vector<std::string>(const std::filesystem::path&)> list;
};

// The existing path whose components match `path` case-blind, or nothing. An exact match of
// a component wins over case-blind ones; among several case-blind matches the smallest name
// (byte order) wins, so the answer does not depend on listing order.
std::optional<std::filesystem::path> resolveCaseBlind(const std::filesystem::path& path,
                                                      const NameLookup& lookup);

}  // namespace xbase
