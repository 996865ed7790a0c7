#pragma once
// Checking and unpacking the client's package into the company's unpack folder, with the run
// log lines and the message the user sees. A damaged archive unpacks nothing: entries go to a
// staging folder first and are moved into the unpack folder only when every one has passed.

#include <filesystem>
#include <string>
#include <vector>

#include "kvo/acquisition/archive_extractor.h"
#include "kvo/ui/ui.h"

namespace kvo {

// The message shown when an entry fails its check or the password is wrong.
inline constexpr const char* kArchiveDamagedMessage =
    "V arhivski datoteki so napake.\r\nPonovno prenesi podatke za prepis.";

struct UnpackOutcome {
    bool unpacked = false;
    std::vector<std::string> entries;  // names as stored, in archive order, when unpacked
    std::string damage;                // why the check failed (for diagnostics, not the log)
};

// Creates `dir` (with missing parents) and deletes the files directly in it; subfolders are
// left alone, and deleting stops quietly at the first file that cannot be deleted.
// Throws filesystem_error when the folder cannot be created.
void emptyUnpackFolder(const std::filesystem::path& dir);

// REQUIRES: `archive` exists. Empties `unpackDir`, then logs "Kontrola zapisa...", checks and
// unpacks every entry, and either shows kArchiveDamagedMessage (nothing unpacked) or logs
// "Razširjanje podatkov...", each entry's upper-cased file name as it is moved into place,
// "Podatki so prebrani iz arhiva." and "Obdelava podatkov...". Existing files are overwritten,
// read-only ones too. Throws filesystem_error when the local folders cannot be written.
UnpackOutcome unpackPackage(const std::filesystem::path& archive,
                            const std::filesystem::path& unpackDir, const std::string& password,
                            Ui& ui, const ArchiveLimits& limits = {});

}  // namespace kvo
