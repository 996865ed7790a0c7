#pragma once
// Finding the client's package (download or the file at the company's location, else the file
// dialog), then checking and unpacking it. The caller brings the values from the company
// settings and the run, and writes back a location the user asked to remember.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvo/acquisition/archive_extractor.h"
#include "kvo/acquisition/package_download.h"
#include "kvo/ui/ui.h"

namespace kvo {

inline constexpr const char* kPackageNotFoundMessage =
    "Ne najdem podatkov za prenos.\rIzberi ZIP datoteko, ki vsebuje podatke za prenos.";
inline constexpr const char* kRememberNameCaption = "Novo ime datoteke s podatki";
inline constexpr const char* kRememberNameQuestion = "Ali naj si zapomnim ime ZIP datoteke?";

// Settings `izvor` (folder) and `imezipa` (file name) of the company.
struct PackageLocation {
    std::filesystem::path izvor;
    std::string imezipa;
};

struct RetrievalInput {
    PackageLocation location;
    bool ftpPrenos = true;          // setting FTPprenos
    std::string serviceTaxNumber;   // empty when the installation does not know it
    std::string baseName;           // company tax number + transfer mark
    std::filesystem::path tempDir;  // receives the download
    std::filesystem::path unpackDir;
    std::string archivePassword;  // already decoded
    ArchiveLimits limits;
    // Writes a picked location the user asked to remember; called as soon as the user agrees,
    // so the answer holds whatever the check and the unpacking then do. May be empty.
    std::function<void(const PackageLocation&)> remember;
};

struct RetrievalResult {
    bool found = false;                       // an archive was at the location in the end
    bool unpacked = false;                    // and it passed the check and was unpacked
    PackageLocation location;                 // what this run used (kept in memory)
    std::optional<PackageLocation> remember;  // what the user asked to remember (written)
    std::vector<std::string> entries;         // unpacked entry names, archive order
};

// The download step; the program passes FTPgetfile with its settings.
using PackageDownloader = std::function<bool(const DownloadRequest&)>;

// Throws filesystem_error when the local folders cannot be written.
RetrievalResult retrievePackage(const RetrievalInput& input, Ui& ui,
                                const PackageDownloader& download);

}  // namespace kvo
