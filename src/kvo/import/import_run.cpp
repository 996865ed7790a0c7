/*
 * Runs a transfer in two presses: readingPhase reads the client's package and prepares the books,
 * and addingPhase runs the importers and ends the run. Every line shown goes through ui_ into the
 * spool, which finishLogs writes out as the run's two log files; while no log files exist, the
 * destructor discards the spool and abandons the run record. The run record, when kept, starts
 * before the first write and is synced before each batch write-out. ctx_ refers to the session's
 * tables and source_, so closeEverything drops it before closing them.
 */
#include "kvo/import/import_run.h"

#include <tuple>

#include "kvo/app/routines.h"
#include "kvo/import/bank_statements.h"
#include "kvo/import/cost_centres.h"
#include "kvo/import/dry_run_area.h"
#include "kvo/import/issued_invoices.h"
#include "kvo/import/partner_cleanup.h"
#include "kvo/import/partners.h"
#include "kvo/import/prac_documents.h"
#include "kvo/import/received_invoices.h"
#include "kvo/import/step_transaction.h"
#include "kvo/import/totals_report.h"
#include "kvo/import/transaction_types.h"
#include "kvo/import/travel_orders.h"
#include "kvo/import/vat_materials.h"
#include "kvo/settings/global_settings.h"
#include "kvo/store/fields.h"
#include "xbase/codepage/codepage.h"
#include "xbase/error.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// Shown after reading when the company's settings file is new; the settings editor then opens.
constexpr const char* kFirstTransferMessage =
    "Za to firmo še ni bilo nobenih prenosov podatkov,\rzato je potrebno preveriti parametre "
    "prenosa.\r\rNastavitve prenosa lahko kadarkoli spreminjaš s klikom\rna gumb Nastavitve "
    "potem ko program prebere podatke stranke.";
constexpr const char* kReadMessage =
    "Podatki so prebrani.\rZa nadaljevanje pritisni na gumb Dodaj podatke,\rlahko pa pred "
    "dodajanjem spremeniš nastavitve s klikom na gumb Nastavitve";

}  // namespace

// A trial leaves globalIni empty, so readingPhase stores no last-used area and the run record
// would list no global settings file; it also keeps no run record at all.
RunOptions transferOptions(const Environment& env, const GlobalSettings& global,
                           const std::filesystem::path& logFolder, bool trial,
                           std::vector<std::string> notes, xbase::Date today) {
    RunOptions options;
    options.reading.tempDir = env.tempDir;
    options.reading.global = global;
    options.reading.today = today;
    options.globalIni = trial ? std::filesystem::path() : env.globalIni;
    options.logFolder = logFolder;
    options.logPrefix = trial ? kDryRunLogPrefix : "";
    // A trial changes no books, so there is nothing an undo could take back.
    options.runRecord = !trial;
    options.notes = std::move(notes);
    options.debug = !envvar("DEBUG").empty();
    return options;
}

// spool_ is declared before ui_, so it exists when ui_ is built on it. Its stamp comes from the
// system clock, not options_.clock.
ImportRun::ImportRun(Session& session, Ui& ui, BusinessRegister* businessRegister,
                     RunOptions options, xbase::FileSystem& fs)
    : session_(session),
      fs_(fs),
      options_(std::move(options)),
      spool_(std::make_unique<RunLogSpool>(fs, options_.logFolder,
                                           logStamp(xbase::Date::today(), trenutnicas()),
                                           options_.logPrefix)),
      ui_(ui, *spool_),
      register_(businessRegister) {}

// Exceptions are swallowed here. With no log files written, the record is abandoned and the spool
// discarded.
ImportRun::~ImportRun() {
    try {
        closeEverything();
        if (record_ && !logFiles_)
            record_->abandon(logStamp(xbase::Date::today(), now()));
    } catch (...) {
    }
    if (!logFiles_)
        spool_->discard();
}

// The run record starts before the run writes anything: settings, then the books.
void ImportRun::startRecord() {
    // readingPhase calls this on every read, so a second call must not replace a record that is
    // already running.
    if (!options_.runRecord || record_)
        return;
    const CompanyContext& company = session_.company;
    std::vector<RunRecorder::SettingsFile> settings{
        {xbase::pathFromUtf8(company.companyDir) / std::string(kCompanySettingsFile), true}};
    if (!options_.globalIni.empty())
        settings.push_back({options_.globalIni, false});
    record_ = std::make_unique<RunRecorder>(
        fs_, options_.logFolder, logStamp(xbase::Date::today(), now()), company.companyDir,
        trimBlanks(company.companyName), std::move(settings));
    // The data module reports its writes to the recorder until closeEverything detaches it.
    session_.data.setObserver(record_.get());
}

std::string ImportRun::now() const {
    return options_.clock ? options_.clock() : trenutnicas();
}

// In Finished or Stopped a press does nothing.
void ImportRun::press() {
    if (phase_ == RunPhase::ReadyToRead)
        readingPhase();
    else if (phase_ == RunPhase::Read)
        addingPhase();
}

bool ImportRun::readingPhase() {
    CompanyContext& company = session_.company;
    RunState& run = session_.run;
    // The record starts before storeLastUsed below, so even the global settings write comes after
    // it.
    run.reset();
    startRecord();
    // Skupno and Userdir: the area and company a later start offers first.
    if (!options_.globalIni.empty()) {
        IniFile global(fs_, options_.globalIni);
        GlobalSettings::storeLastUsed(global, session_.env.dataRoot,
                                      trimBlanks(company.companyName));
    }
    ReadingPhaseRequest request = options_.reading;
    request.time = now();
    ReadingPhaseResult read = runReadingPhase(company, request, ui_, fs_);
    // The location values are stored even when the read fails.
    run.transferMark = read.location.choice.id;
    run.numberDifference = read.location.numberDifference;
    run.differenceText = read.location.choice.difference;
    run.soleLocation = read.location.sole;
    run.formerSuffix = read.location.formerSuffix;
    for (const std::string& line : options_.notes)
        ui_.appendLog(line);
    // A failed read opens no books and leaves the phase at ReadyToRead, so the next press reads
    // again.
    if (!read.read)
        return false;
    source_ = std::move(read.tables);
    session_.sources = source_.get();
    kinds_ = read.kinds;
    run.persfozn = read.marks.persfozn;
    try {
        ui_.appendLog("Odpiranje datotek servisa ...");
        session_.data.openAllTables();
        // The register is passed only while it is open. The two trailing {} are the partner record
        // and the copier, and the clock lambda captures this, so the context must not outlive the
        // run.
        ctx_ = std::make_unique<ImportContext>(
            ImportContext{company,
                          session_.data,
                          *source_,
                          run,
                          ui_,
                          fs_,
                          register_ && register_->isOpen() ? register_ : nullptr,
                          request.today,
                          [this] { return now(); },
                          options_.debug,
                          {},
                          {}});
        carryNumbering(read.numbering);
        check_konv(*ctx_);
        adoptFormerPartnerEntries(*ctx_);
        VatMaterials(*ctx_).checkddv();
        // The VAT materials are reworded only when the company's DDV2013 flag is off.
        if (!company.settings.flag("DDV2013"))
            rewordVatMaterials(*ctx_);
        checkTransactionTypes();
    } catch (const RunStopped& e) {
        stop(e.what());
        return false;
    } catch (const xbase::Error& e) {
        ui_.message("", e.what(), MessageKind::Error);
        closeEverything();
        return false;
    }
    ui_.appendLog("");
    ui_.appendLog("Podatki do prebrani.");
    ui_.appendLog("Za nadaljevanje pritisni na gumb Dodaj podatke");
    if (record_)
        record_->sync();
    phase_ = RunPhase::Read;
    // A new company file gets the first-transfer message and then the settings editor instead of
    // the usual prompt.
    if (company.newCompanyFile) {
        ui_.message("", kFirstTransferMessage, MessageKind::Plain);
        ui_.editSettings();
    } else {
        ui_.message("", kReadMessage, MessageKind::Plain);
    }
    return true;
}

// The numbering scheme the client uses goes into the service's company record, when it
// changed.
void ImportRun::carryNumbering(const SourceNumbering& numbering) {
    // Nothing is carried when PERS is closed, lacks the PERSDOKSFA field, or has no record "9999".
    if (!session_.data.isOpen(BookTable::Pers))
        return;
    xbase::IndexedTable& pers = session_.data.table(BookTable::Pers);
    xbase::DbfTable& t = pers.table();
    if (!field::has(t, "PERSDOKSFA"))
        return;
    pers.setOrder(std::size_t{1});
    if (!t.seek("9999"))
        return;
    // The record is written only when the text (against the client's value trimmed on the right)
    // or the date differs.
    if (field::text(t, "PERSDOKSFA") == trimRight(numbering.persdoksfa) &&
        field::date(t, "PERSDOKSFD") == numbering.persdoksfd) {
        return;
    }
    inOneTransaction({&pers}, [&] {
        field::setText(t, "PERSDOKSFA", numbering.persdoksfa);
        field::setDate(t, "PERSDOKSFD", numbering.persdoksfd);
        t.commit();
    });
}

void ImportRun::checkTransactionTypes() {
    ui_.appendLog("Preverjanje uporabljenih vrst prometov stranke...");
    TransactionTypeCheck check = checkprometi(*ctx_, session_.company.newCompanyFile);
    // The rows are stored only when some type is unresolved and the user confirms the editor.
    if (check.unresolved && ui_.editTransactionTypes(check.rows))
        storeTransactionTypes(ctx_->data, check.rows);
}

void ImportRun::runImporters() {
    ImportContext& ctx = *ctx_;
    PartnerResolver partners(ctx);
    VatMaterials vat(ctx);
    // beforeWriteOut syncs the run record before a batch is written, and betweenGroups serves a
    // pending types request.
    DocumentBatches::Limits limits = options_.batches;
    if (record_)
        limits.beforeWriteOut = [this] { record_->sync(); };
    limits.betweenGroups = [this] { pausePoint(); };
    DocumentBatches batches(ctx, limits);
    const fs::path folder = source_->folder();
    // A kind switched on without its file still resets and shows progress, but it imports nothing.
    const auto has = [&](const char* file) { return fs_.find(folder / file).has_value(); };
    const auto start = [&](const char* kind) {
        pausePoint();
        session_.run.currentKind = kind;
        ui_.setProgressPosition(0);
        ui_.setProgressVisible(true);
    };
    // A stop is found before the document it concerns writes anything of its own, so the
    // documents before it are kept; an engine failure gives the open group up.
    try {
        if (kinds_.orge) {
            start("ORGE");
            dodajorge(ctx, batches);
        }
        if (kinds_.racn) {
            start("RACN");
            if (has("racn.dbf"))
                dodajracn(ctx, partners, vat, batches);
        }
        // These checkpoints show only when DEBUG is set.
        ctx.checkpoint("STRO");
        if (kinds_.stro) {
            ctx.checkpoint("STRO 1");
            start("STRO");
            ctx.checkpoint("STRO 2");
            if (has("stro.dbf"))
                dodajstro(ctx, partners, vat, batches);
        }
        if (kinds_.ptnl) {
            start("PTNL");
            if (has("ptnl.dbf"))
                dodajptnl(ctx, partners, batches);
        }
        // Pro-forma invoices, delivery notes and stock transfers all come from prac.dbf.
        for (const auto& [on, kind, importer] : {std::tuple{kinds_.pred, "PRED", &dodajpred},
                                                 std::tuple{kinds_.doba, "DOBA", &dodajdoba},
                                                 std::tuple{kinds_.trca, "TROS", &dodajtros}}) {
            // The tuples run in the order PRED, DOBA, TROS. The stock-transfer switch is
            // kinds_.trca, yet its kind is named "TROS".
            if (!on)
                continue;
            start(kind);
            if (has("prac.dbf"))
                importer(ctx, partners, vat, batches);
        }
        if (kinds_.knzr) {
            start("KNZR");
            if (has("knzr.dbf"))
                dodajknzr(ctx, batches);
        }
    } catch (const RunStopped&) {
        // Finishing first keeps the documents written before the stop; addingPhase then handles
        // the rethrown stop.
        batches.finish();
        throw;
    }
    batches.finish();
    // A press during the last group is served too: what it stores is for the next transfer.
    pausePoint();
}

// Between two groups of documents or two kinds, nothing of the run's own is open.
void ImportRun::pausePoint() {
    // The window is shown only when the Ui has recorded a press of its button.
    if (ui_.transactionTypesRequested())
        showTransactionTypes(*ctx_);
}

void ImportRun::addingPhase() {
    RunState& run = session_.run;
    // The error list shown at the end holds only this phase's lines.
    run.errors.clear();
    try {
        runImporters();
    } catch (const RunStopped& e) {
        stop(e.what());
        return;
    } catch (const xbase::Error& e) {
        ui_.message("", e.what(), MessageKind::Error);
        // The engine message is already shown, so stop gets an empty one and shows nothing more.
        stop("");
        return;
    }
    run.currentKind.clear();
    ui_.setProgressVisible(false);
    // The totals and the errors come before the close, and the summary comes after the logs, which
    // therefore never hold it.
    reportControlTotals(ui_, run);
    if (!run.errors.empty())
        ui_.showErrors(run.errors);
    closeEverything();
    finishLogs();
    ui_.showSummary(summaryText(run));
    phase_ = RunPhase::Finished;
}

// A run that cannot go on: its message, every table closed, both log files written.
void ImportRun::stop(const std::string& message) {
    if (!message.empty())
        ui_.message("", message, MessageKind::Plain);
    session_.run.currentKind.clear();
    reportControlTotals(ui_, session_.run);
    closeEverything();
    finishLogs();
    phase_ = RunPhase::Stopped;
}

// The context goes before the tables it refers to. source_ is checked, so this can run again, as
// the destructor does.
void ImportRun::closeEverything() {
    session_.sources = nullptr;
    ctx_.reset();
    session_.data.closeAllTables();
    session_.data.setObserver(nullptr);
    if (source_)
        source_->closeAll();
    source_.reset();
}

void ImportRun::finishLogs() {
    // Setting logFiles_ tells the destructor to keep the spool and not abandon the record, which
    // finishes under the stamp of the log files.
    const std::string stamp = logStamp(xbase::Date::today(), now());
    logFiles_ =
        writeLogFiles(fs_, options_.logFolder, stamp, *spool_, session_.run, options_.logPrefix);
    if (record_)
        record_->finish(logFiles_->stamp);
}

}  // namespace kvo
