#pragma once
// The import run on step 2 of the wizard, in its two phases on one button. The reading phase
// ("Beri podatke") finds, checks and prepares the package, carries the numbering scheme over,
// opens the books, runs the partner clean-up, the VAT tariff check and the transaction-type
// check; the adding phase ("Dodaj podatke") runs the importers of the kinds switched on in
// their fixed order, shows the error list, closes every table, writes the two log files and
// shows the summary. While adding, the run pauses between groups of documents and between
// kinds: a press of "Vrste prometov..." that the Ui reports there is served (the window, the
// entries stored, the caches loaded again) before the next document.
//
// One per run; it uses the session's company, run state and data module, and the user's Ui.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvo/acquisition/reading_phase.h"
#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"
#include "kvo/import/run_log_ui.h"
#include "kvo/import/run_logs.h"
#include "kvo/import/run_record.h"
#include "kvo/register/business_register.h"
#include "kvo/settings/global_settings.h"
#include "kvo/store/session.h"

namespace kvo {

enum class RunPhase { ReadyToRead, Read, Finished, Stopped };

struct RunOptions {
    ReadingPhaseRequest reading;            // temporary folder, global settings, download
    std::filesystem::path globalIni;        // where Skupno and Userdir are written
    std::filesystem::path logFolder = ".";  // where the two log files go
    std::string logPrefix;                  // before their names ("POSKUS_" for a dry run)
    std::function<std::string()> clock;     // "hh:nn:ss"; the system's clock when empty
    bool debug = false;                     // DEBUG is set
    DocumentBatches::Limits batches;
    bool runRecord = true;  // the run record beside the log files (run_record.h)
    // What the run found of an earlier one that stopped before its end (interrupted_run.h):
    // lines for the run log, after the package's.
    std::vector<std::string> notes;
};

// The options of a transfer a user starts (the wizard, kvo-batch): the session's temporary
// folder and global settings, `today`, the log files in `logFolder`, DEBUG from the environment.
// A trial (a dry run) remembers nothing in the global settings file, keeps no run record and
// names its logs as a trial's. `notes`: what was found of an earlier transfer that stopped.
RunOptions transferOptions(const Environment& env, const GlobalSettings& global,
                           const std::filesystem::path& logFolder, bool trial,
                           std::vector<std::string> notes, xbase::Date today);

class ImportRun {
  public:
    // `businessRegister` may be null (no register installed). Everything must outlive the run.
    ImportRun(Session& session, Ui& ui, BusinessRegister* businessRegister, RunOptions options,
              xbase::FileSystem& fs = xbase::FileSystem::native());
    ~ImportRun();

    RunPhase phase() const { return phase_; }
    // The main button: the reading phase while ready to read, else the adding phase.
    void press();
    bool readingPhase();
    void addingPhase();

    // The log files of the finished (or stopped) run.
    const std::optional<LogFiles>& logFiles() const { return logFiles_; }

  private:
    void carryNumbering(const SourceNumbering& numbering);
    void checkTransactionTypes();
    void runImporters();
    void pausePoint();
    void closeEverything();
    void finishLogs();
    void stop(const std::string& message);
    void startRecord();
    std::string now() const;

    Session& session_;
    xbase::FileSystem& fs_;
    RunOptions options_;
    std::unique_ptr<RunLogSpool> spool_;
    RunLogUi ui_;
    BusinessRegister* register_;
    RunPhase phase_ = RunPhase::ReadyToRead;
    std::unique_ptr<SourceTables> source_;
    std::unique_ptr<ImportContext> ctx_;
    KindSwitches kinds_;
    std::optional<LogFiles> logFiles_;
    std::unique_ptr<RunRecorder> record_;
};

}  // namespace kvo
