#pragma once
// Test archives: written with libzip (AES entries, odd names, links) or with Info-ZIP's `zip -P`
// (traditional PKWARE encryption, as the invoicing program writes packages), and helpers that
// find an entry's bytes so a test can damage them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvo::test {

// A fresh folder under the system temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct ZipItem {
    std::string name;
    std::string data;
    bool store = false;                     // no compression
    bool aes = false;                       // AES-256 with the archive's password
    std::optional<std::uint32_t> unixMode;  // e.g. 0120777 for a symbolic link
};

void writeZipWithLibzip(const std::filesystem::path& zip, const std::vector<ZipItem>& items,
                        const std::string& password = "");

// Runs Info-ZIP `zip -P password` in `folder` over `files` (names relative to it); where the
// platform has no Info-ZIP, libzip writes the same entries with the same encryption.
void writeZipWithInfoZip(const std::filesystem::path& zip, const std::filesystem::path& folder,
                         const std::vector<std::string>& files, const std::string& password,
                         bool store = false);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view data);

// Offset and length of the stored (compressed, encrypted) bytes of the entry `name`.
struct EntryBytes {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
EntryBytes findEntryBytes(const std::string& zipBytes, std::string_view name);

// Every regular file below `dir`, as paths relative to it, sorted.
std::vector<std::string> listFiles(const std::filesystem::path& dir);

}  // namespace kvo::test
