#pragma once
// The reading phase of an import run up to a proven package: the source location, the run
// log header, finding or downloading the archive, its check and unpacking, and the prepared
// source tables of a package that belongs to the company. The service's tables are not
// touched; the only file of the company folder that may be written is the company settings
// file, when the user asks to remember another archive.
//
// What the run does around it (Skupno and Userdir, counters, numbering, the service's tables)
// is the caller's.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvo/acquisition/package_preparation.h"
#include "kvo/acquisition/package_retrieval.h"
#include "kvo/settings/global_settings.h"
#include "kvo/settings/ini_file.h"
#include "kvo/settings/source_locations.h"
#include "kvo/store/company_context.h"
#include "xbase/date.h"
#include "xbase/file.h"

namespace kvo {

class Ui;

inline constexpr const char* kCannotAddMessage = "Podatkov ne morem dodati.";

// The run's kinds of data (settings racn, stro, ptnl, knzr, pred, doba, orge, trca).
struct KindSwitches {
    bool racn = true;
    bool stro = true;
    bool ptnl = true;
    bool knzr = false;
    bool pred = false;
    bool doba = false;
    bool orge = false;
    bool trca = false;
};
KindSwitches kindSwitchesOf(const CompanySettings& settings);
// Switches off the kinds whose tables the package lacks: bank statements need knzr and ptxt,
// pro-forma invoices and delivery notes prac, excise data trca and prac.
void switchOffMissingKinds(const SourcePresence& presence, KindSwitches& switches);

// The transfer mark and number difference of this run. With one location or more, the ID of
// the location (the only one or the chosen one) becomes the location suffix and the
// twenty-four transaction types are read again from "Setup" + ID, each with the value loaded
// so far as its default (padded to two characters).
struct RunLocation {
    LocationChoice choice;
    int numberDifference = 0;  // the location's difference; 0 when it has none
    // The company's only location. Its runs from before a single location counted as that
    // location keyed documents without the difference, and partners under `formerSuffix`
    // when that differs from the ID (see formerLocationSuffix()).
    bool sole = false;
    std::optional<std::string> formerSuffix;
};
RunLocation chooseRunLocation(CompanySettings& settings, const IniFile& companyFile, Ui& ui);

// "Dodajanje podatkov za uporabnika <folder>", "Oznaka prenosa: <mark>" (when there is a
// mark), "Datum prenosa: dd.mm.yyyy hh:nn:ss" and an empty line.
void writeRunHeader(const std::string& companyFolder, const std::string& transferMark,
                    xbase::Date today, const std::string& time, Ui& ui);

// The unpack folder of a company: temporary folder / trimmed company folder name.
std::filesystem::path unpackFolderOf(const std::filesystem::path& tempDir,
                                     const std::string& companyName);

struct ReadingPhaseRequest {
    std::filesystem::path tempDir;  // the user's temporary folder
    GlobalSettings global;          // password, decoder key, endpoints, DSServisa, limits
    xbase::Date today;              // the header's stamp
    std::string time;               // "hh:nn:ss"
    // The download; empty: FTPgetfile with the global settings.
    PackageDownloader download;
};

struct ReadingPhaseResult {
    bool read = false;  // the package is unpacked, prepared and belongs to the company
    RunLocation location;
    KindSwitches kinds;      // the settings' switches with the missing kinds off
    bool materials = false;  // the package has MATE
    SourceNumbering numbering;
    SourceCompanyMarks marks;
    std::vector<std::string> errors;       // lines for the error list
    std::unique_ptr<SourceTables> tables;  // open when read
};

// Runs the steps in order with their messages. Keeps the archive location used in
// company.sourceDir / company.zipName. Engine and file-system failures show their text in a
// message (MessageKind::Error) and end the phase with read = false. Never writes into the
// company's tables.
ReadingPhaseResult runReadingPhase(CompanyContext& company, const ReadingPhaseRequest& request,
                                   Ui& ui, xbase::FileSystem& fs = xbase::FileSystem::native());

}  // namespace kvo
