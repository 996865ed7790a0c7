/*
 * Unpacks a package by first extracting and checking every entry into a staging folder inside the
 * unpack folder, then moving the files into place in archive order. A damaged archive leaves the
 * unpack folder emptied, with nothing new in it.
 */
#include "kvo/acquisition/package_unpacker.h"

#include "kvo/acquisition/staging_folder.h"
#include "kvo/acquisition/zip_archive.h"

namespace kvo {
namespace {

void moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to.parent_path());
    // rename() replaces an existing file whatever its permission bits.
    std::filesystem::rename(from, to);
}

}  // namespace

void emptyUnpackFolder(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::error_code ec;
    // A listing or deleting error ends the emptying without throwing; only create_directories
    // above can throw.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            continue;
        if (!std::filesystem::remove(it->path(), ec) || ec)
            return;
    }
}

UnpackOutcome unpackPackage(const std::filesystem::path& archive,
                            const std::filesystem::path& unpackDir, const std::string& password,
                            Ui& ui, const ArchiveLimits& limits) {
    emptyUnpackFolder(unpackDir);
    UnpackOutcome outcome;
    ui.appendLog("Kontrola zapisa...");
    StagingFolder staging(unpackDir);
    std::vector<ExtractedEntry> entries;
    try {
        // The callback lets the UI process its events while the entries are checked.
        entries = extractVerified(archive, password, staging.path(), limits,
                                  [&ui] { ui.processEvents(); });
    } catch (const ArchiveDamaged& e) {
        outcome.damage = e.what();
        ui.message("", kArchiveDamagedMessage, MessageKind::Plain);
        return outcome;
    }
    ui.appendLog("Razširjanje podatkov...");
    for (const ExtractedEntry& entry : entries) {
        const std::filesystem::path target = unpackDir / entry.path.relative;
        // Directory entries are created and listed in the outcome but not logged.
        if (entry.path.directory) {
            std::filesystem::create_directories(target);
        } else {
            ui.appendLog(entryLogName(entry.name));
            // A failing move throws filesystem_error and leaves the files moved so far in the
            // unpack folder.
            moveIntoPlace(staging.path() / entry.path.relative, target);
        }
        outcome.entries.push_back(entry.name);
    }
    ui.appendLog("Podatki so prebrani iz arhiva.");
    ui.appendLog("Obdelava podatkov...");
    outcome.unpacked = true;
    return outcome;
}

}  // namespace kvo
