#pragma once
// The verbs of kvo-batch. Each returns the process's exit status: 0 done, 2 refused (the
// program's message was printed), 1 failed.

#include <filesystem>
#include <iosfwd>

#include "batch/batch_session.h"

namespace kvo::batch {

// --list-companies: the data areas of VESTRAN ("area: ROOT", the one in use marked with "*"),
// then the company list of the area as the wizard shows it, "SKUPNO    " last.
int listCompanies(BatchSession& session, const Options& options, std::ostream& out);

// --show-company FOLDER: the company load as leaving the wizard's first step does it, printed
// as JSON: the company context, the company record and every loaded setting.
int showCompany(BatchSession& session, const Options& options, std::ostream& out);

// --check-package --company FOLDER [--zip FILE]: the reading phase up to a proven package
// (location, run log header, find or download, check, unpack, prepare, company check), the
// run log printed as it goes. 0 when the package is good for the company, 2 otherwise.
// Nothing is written into the company folder; --zip names the archive to use instead of the
// company's location and the download.
int checkPackage(BatchSession& session, const Options& options, std::ostream& out);

// --register-lookup TAXNUMBER: the business register of TIRENA (opened with the password of
// the global settings) asked for the tax number as a new partner asks it; prints the partner
// fields the register fills as JSON. 0 when found, 2 when not (a warning in the run log when
// the record found does not hold the tax number: a wrong password).
int registerLookup(BatchSession& session, const Options& options, std::ostream& out);

// --company FOLDER [--zip FILE] [--location ID] [--answers FILE] [--log-dir DIR]: the import
// run of one company, both phases, the run log printed as it goes and the summary at the end;
// the two log files go to --log-dir (the current folder by default). 0 done without error
// lines, 1 done with error lines, 2 a phase stopped. --answers names a file of scripted answers
// to the run's windows (answers.h). --dry-run runs it into a scratch copy of the books and
// prints what it would add (dry_run.h), leaving the company folder and the settings as they were.
int importCompany(BatchSession& session, const Options& options, std::ostream& out);

// --undo RUN --company FOLDER [--log-dir DIR]: takes back one whole transfer of the company
// from its run record in --log-dir (the current folder by default): RUN is the stamp its log
// files are named with, or "last" for the latest transfer not taken back yet (run_undo.h).
// 0 taken back, 2 refused (the records in the way are named).
int undoTransfer(BatchSession& session, const Options& options, std::ostream& out);

// --all [--answers FILE] [--log-dir DIR]: the import run of every company of the area whose
// package is waiting (in its folder, or on the server when it downloads), one after another,
// each with its own log files (in DIR/FOLDER); prints one line per company ("FOLDER: added N
// (...)", with
// ", errors N" when it had error lines, "FOLDER: stopped", "FOLDER: nothing waiting"). 0 every
// run clean, 1 some had error lines, 2 some stopped.
int importAll(const Options& options, const std::filesystem::path& programFolder, std::ostream& out,
              std::ostream& err);

// --demo DIR: a demo data area in DIR (one NSX and one CDX company with books), a client
// package for each locked with a fresh password kept in DIR's global settings, and the import
// of each, printed as it goes. The status of the worse import.
int runDemo(const Options& options, const std::filesystem::path& programFolder, std::ostream& out,
            std::ostream& err);

}  // namespace kvo::batch
