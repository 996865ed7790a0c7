#pragma once
// The client's package as it travels: every file of a package folder in one ZIP archive, each
// entry locked with the package password (the traditional ZIP encryption the client's program
// writes). For the demo and the benchmarks; tests that need odd archives build their own.

#include <filesystem>
#include <string>

namespace kvo::books {

// Writes `zipPath` (replacing it) from the files directly in `folder`. Throws
// std::runtime_error naming the archive and the entry that failed.
void zipPackage(const std::filesystem::path& folder, const std::filesystem::path& zipPath,
                const std::string& password);

// The bytes of the entry `name` of an unencrypted archive (a workbook, a package built without
// password); empty when the archive or the entry cannot be read.
std::string zipMember(const std::filesystem::path& zipPath, const std::string& name);

}  // namespace kvo::books
