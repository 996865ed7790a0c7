/*
 * Runs the reading phase in order: the run's location and transfer mark, the log header, the
 * package through retrievePackage, then its tables through prepareSourceTables. The company
 * settings file opened at the start serves both the location choice and the remember callback.
 * Engine and file-system exceptions are caught at the top and shown as error messages, which
 * leaves read false.
 */
#include "kvo/acquisition/reading_phase.h"

#include "kvo/acquisition/package_download.h"
#include "kvo/acquisition/retrieval_settings.h"
#include "kvo/app/routines.h"
#include "kvo/ui/ui.h"
#include "xbase/error.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

RetrievalInput retrievalInputOf(const CompanyContext& company, const ReadingPhaseRequest& request,
                                const std::string& transferMark) {
    RetrievalInput input;
    input.location = {xbase::pathFromUtf8(company.sourceDir), company.zipName};
    input.ftpPrenos = company.settings.flag("FTPprenos");
    input.serviceTaxNumber = request.global.dsServisa;
    // The tax number and the transfer mark are joined directly, e.g. 12345678 with mark "A" gives
    // 12345678A, so the download is 12345678A.ZIP.
    input.baseName = company.firma.taxNumber + transferMark;
    input.tempDir = request.tempDir;
    input.unpackDir = unpackFolderOf(request.tempDir, company.companyName);
    input.archivePassword = archivePasswordOf(request.global);
    input.limits = archiveLimitsOf(request.global);
    return input;
}

// Finds or downloads the archive, checks and unpacks it; keeps the location used and writes
// the one the user asked to remember. True when the package is unpacked.
bool obtainPackage(CompanyContext& company, const ReadingPhaseRequest& request,
                   const std::string& transferMark, IniFile& companyFile, Ui& ui) {
    RetrievalInput input = retrievalInputOf(company, request, transferMark);
    // Company and companyFile are captured by reference; the callback only runs inside
    // retrievePackage below, while both are alive.
    input.remember = [&company, &companyFile](const PackageLocation& at) {
        storeArchiveLocation(xbase::utf8Of(at.izvor), at.imezipa, company.settings, companyFile);
    };
    PackageDownloader download = request.download;
    if (!download) {
        const DownloadSettings settings = downloadSettingsOf(request.global);
        // A downloader in the request takes precedence; this one copies the settings and refers to
        // the UI.
        download = [&ui, settings](const DownloadRequest& r) {
            return FTPgetfile(r, settings, ui);
        };
    }
    const RetrievalResult result = retrievePackage(input, ui, download);
    // The location used is kept even when nothing was found or unpacked, with a trailing separator
    // added to the folder.
    company.sourceDir = withTrailingSeparator(xbase::utf8Of(result.location.izvor));
    company.zipName = result.location.imezipa;
    return result.found && result.unpacked;
}

void preparePackage(CompanyContext& company, const fs::path& unpackDir, ReadingPhaseResult& out,
                    Ui& ui, xbase::FileSystem& fs) {
    PreparedPackage prepared =
        prepareSourceTables(unpackDir, company.indexKind, company.firma.taxNumber, ui, fs);
    // prepareSourceTables has already shown the wrong-company message; here it only goes to the
    // error list, and read stays false.
    if (!prepared.belongs) {
        out.errors.emplace_back(kWrongCompanyMessage);
        return;
    }
    switchOffMissingKinds(prepared.presence, out.kinds);
    out.materials = prepared.presence.mate;
    out.numbering = std::move(prepared.numbering);
    out.marks = std::move(prepared.marks);
    out.tables = std::move(prepared.tables);
    out.read = true;
}

}  // namespace

KindSwitches kindSwitchesOf(const CompanySettings& s) {
    return {s.flag("racn"), s.flag("stro"), s.flag("ptnl"), s.flag("knzr"),
            s.flag("pred"), s.flag("doba"), s.flag("orge"), s.flag("trca")};
}

void switchOffMissingKinds(const SourcePresence& p, KindSwitches& k) {
    k.racn = k.racn && p.racn;
    k.stro = k.stro && p.stro;
    k.ptnl = k.ptnl && p.ptnl;
    // Bank statements need both knzr and ptxt, and excise data needs trca and prac, while pred and
    // doba follow prac alone; a switch already off stays off.
    k.knzr = k.knzr && p.knzr && p.ptxt;
    k.pred = k.pred && p.prac;
    k.doba = k.doba && p.prac;
    k.trca = k.trca && p.trca && p.prac;
    k.orge = k.orge && p.orge;
}

RunLocation chooseRunLocation(CompanySettings& settings, const IniFile& companyFile, Ui& ui) {
    RunLocation location;
    settings.startRunFromLoad();
    const std::string& cId = settings.text("c_ID");
    location.choice = chooseSourceLocation(cId, ui);
    // With no location entries, the number difference, sole flag and suffix are left at their
    // defaults, and the location section is not read again.
    if (sourceLocationEntries(cId).empty())
        return location;
    location.numberDifference = numberDifference(location.choice.difference);
    location.sole = !location.choice.chosen;
    location.formerSuffix = formerLocationSuffix(cId, settings.flag("IDPOPA"));
    // The suffix is set before the reread so that the reread uses the chosen location's section.
    settings.setLocationSuffix(location.choice.id);
    settings.rereadLocationSection(companyFile);
    return location;
}

void writeRunHeader(const std::string& companyFolder, const std::string& transferMark,
                    xbase::Date today, const std::string& time, Ui& ui) {
    ui.appendLog("Dodajanje podatkov za uporabnika " + companyFolder);
    if (!transferMark.empty())
        ui.appendLog("Oznaka prenosa: " + transferMark);
    ui.appendLog("Datum prenosa: " + today.toString() + " " + time);
    ui.appendLog("");
}

fs::path unpackFolderOf(const fs::path& tempDir, const std::string& companyName) {
    // Blanks are trimmed from the name, e.g. "FIRMA  " gives tempDir/FIRMA.
    return tempDir / xbase::pathFromUtf8(trimBlanks(companyName));
}

ReadingPhaseResult runReadingPhase(CompanyContext& company, const ReadingPhaseRequest& request,
                                   Ui& ui, xbase::FileSystem& fs) {
    ReadingPhaseResult out;
    out.kinds = kindSwitchesOf(company.settings);
    try {
        IniFile companyFile(
            fs, xbase::pathFromUtf8(company.companyDir) / std::string(kCompanySettingsFile));
        out.location = chooseRunLocation(company.settings, companyFile, ui);
        const std::string& mark = out.location.choice.id;
        writeRunHeader(trimBlanks(company.companyName), mark, request.today, request.time, ui);
        const fs::path unpackDir = unpackFolderOf(request.tempDir, company.companyName);
        // PERS is looked for as lower-case pers.dbf through fs; a failed retrieval or a missing
        // PERS both end in kCannotAddMessage, shown after any message retrieval already gave.
        if (!obtainPackage(company, request, mark, companyFile, ui) ||
            !fs.find(unpackDir / "pers.dbf")) {
            ui.message("", kCannotAddMessage, MessageKind::Plain);
            return out;
        }
        preparePackage(company, unpackDir, out, ui, fs);
    } catch (const xbase::Error& e) {
        ui.message("", e.what(), MessageKind::Error);
    } catch (const fs::filesystem_error& e) {
        ui.message("", e.what(), MessageKind::Error);
    }
    return out;
}

}  // namespace kvo
