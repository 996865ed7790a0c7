#include "kvo/import/interrupted_run.h"

#include <algorithm>
#include <optional>

#include "kvo/import/run_logs.h"
#include "kvo/settings/company_settings.h"
#include "kvo/settings/ini_file.h"
#include "xbase/codepage/codepage.h"
#include "xbase/error.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpoolPrefix = "PRENOS_";
constexpr std::string_view kSpoolExtension = ".part";
constexpr std::string_view kJournalExtension = ".kvj";
constexpr std::string_view kHeader = "Dodajanje podatkov za uporabnika ";

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string readAll(xbase::File& file) {
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

// Whether the spool's first line names the company (the spool is in the log's code page).
bool spoolOf(const std::string& bytes, const std::string& companyFolder) {
    const std::string header =
        xbase::fromUtf8(std::string(kHeader) + companyFolder, xbase::CodePage::Cp1250) + "\r\n";
    return bytes.compare(0, header.size(), header) == 0;
}

// Writes the spool out as the stopped run's two log files, under the first free stamp from the
// spool's own on; nothing when a live run holds it or it belongs to another company.
std::optional<std::string> writeOut(xbase::FileSystem& fs, const fs::path& spool,
                                    const std::string& stamp, const std::string& companyFolder) {
    std::unique_ptr<xbase::File> file;
    try {
        file = fs.open(spool, xbase::OpenMode::ReadWrite);
    } catch (const xbase::Error&) {
        return std::nullopt;  // finished meanwhile
    }
    if (!file->tryLock(kRunLogOwnerLock, 1, true))
        return std::nullopt;
    std::string bytes = readAll(*file);
    if (bytes.find("\r\n") == std::string::npos) {
        // Stopped before its first line was whole: it names no run and holds no line, so it
        // goes. The lock stays held while it goes, so a run that has just made it notices
        // (RunLogSpool makes its file again).
        fs.remove(spool);
        return std::nullopt;
    }
    if (!spoolOf(bytes, companyFolder))
        return std::nullopt;
    const std::string closing = std::string(kInterruptedLine) + "\r\n";
    // A run stopped while it wrote its last line leaves part of it.
    if (!bytes.empty() && !endsWith(bytes, "\r\n"))
        bytes += "\r\n";
    if (!endsWith(bytes, closing))
        bytes += "\r\n" + closing;
    file->writeAt(0, bytes.data(), bytes.size());
    file->sync();
    file.reset();
    const fs::path folder = spool.parent_path();
    // An error list that holds just the closing line is this write-out's own, left when it was
    // stopped before the rename.
    const std::string free = freeLogStamp(fs, folder, stamp, "", [&](const fs::path& errors) {
        return readAll(*fs.open(errors, xbase::OpenMode::ReadOnly)) == closing;
    });
    {
        auto errors =
            fs.create(folder / ("PRENOS_NAPAKE_" + free + ".log"), xbase::OpenMode::ReadWrite);
        errors->writeAt(0, closing.data(), closing.size());
        errors->sync();
    }
    fs.rename(spool, folder / ("PRENOS_" + free + ".log"));
    return free;
}

// The names in a folder; none when it is not there.
std::vector<std::string> listed(xbase::FileSystem& fs, const fs::path& folder) {
    try {
        return fs.list(folder);
    } catch (const std::exception&) {
        return {};
    }
}

// "RACN.DBF" of "RACN.DBF-0123456789abcdef.kvj".
std::string tableOfJournal(const std::string& name) {
    const std::size_t dash = name.rfind('-');
    return dash == std::string::npos ? name : name.substr(0, dash);
}

}  // namespace

std::vector<std::string> InterruptedRun::notes() const {
    std::vector<std::string> lines;
    for (const std::string& stamp : stamps) {
        lines.push_back("Najden prekinjen prenos, dnevnik zapisan v PRENOS_" + stamp + ".log.");
    }
    if (!tables.empty()) {
        std::string names;
        for (const std::string& t : tables)
            names += (names.empty() ? "" : ", ") + t;
        lines.push_back("Nedokončani zapisi prekinjenega prenosa so razveljavljeni: " + names +
                        ".");
    }
    if (found()) {
        lines.push_back(
            "Dokumenti, ki so že preneseni, se preskočijo; prenos se nadaljuje z ostalimi.");
    }
    return lines;
}

InterruptedRun findInterruptedRun(xbase::FileSystem& fs, const fs::path& logFolder,
                                  const std::string& companyFolder,
                                  const std::vector<fs::path>& tableFolders) {
    InterruptedRun found;
    const fs::path logs = logFolder.empty() ? fs::path(".") : logFolder;
    std::vector<std::string> names = listed(fs, logs);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.rfind(kSpoolPrefix, 0) != 0 || !endsWith(name, kSpoolExtension))
            continue;
        const std::string stamp = name.substr(
            kSpoolPrefix.size(), name.size() - kSpoolPrefix.size() - kSpoolExtension.size());
        try {
            if (const auto written =
                    writeOut(fs, logs / xbase::pathFromUtf8(name), stamp, companyFolder))
                found.stamps.push_back(*written);
        } catch (const xbase::Error&) {
        }
    }
    for (const fs::path& folder : tableFolders) {
        removeLeftTemporaries(fs, folder / std::string(kCompanySettingsFile));
        for (const std::string& name : listed(fs, folder)) {
            if (!endsWith(name, kJournalExtension))
                continue;
            try {
                // An empty journal is one whose transaction was done: nothing goes back.
                if (fs.open(folder / xbase::pathFromUtf8(name), xbase::OpenMode::ReadOnly)
                        ->size() == 0)
                    continue;
            } catch (const xbase::Error&) {
                continue;
            }
            const std::string table = tableOfJournal(name);
            if (std::find(found.tables.begin(), found.tables.end(), table) == found.tables.end())
                found.tables.push_back(table);
        }
    }
    std::sort(found.tables.begin(), found.tables.end());
    return found;
}

}  // namespace kvo
