/*
 * Runs one company's import from the batch command line. It selects and loads the company, then
 * applies the options that stand in for the wizard: a local archive instead of the location and
 * download, scripted answers, and a fixed source location. It then drives an ImportRun through its
 * reading and adding phases. The search for a stopped run and the dry-run area both come before
 * loadCompany. The status is 2 when the load or a phase stops, 1 when the run finished with error
 * lines, and 0 otherwise.
 */
#include <optional>
#include <ostream>

#include "batch/answers.h"
#include "batch/dry_run.h"
#include "batch/verbs.h"
#include "kvo/app/routines.h"
#include "kvo/import/import_run.h"
#include "kvo/import/interrupted_run.h"
#include "kvo/settings/source_locations.h"
#include "kvo/store/company_load.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {

namespace {

namespace fs = std::filesystem;

// --location ID: the location choice answered with the entry of that ID.
void answerLocation(BatchSession& session, const std::string& id) {
    // The location is queued by its position in this list, not by its ID, so the index must come
    // from the same list the run's location choice shows. On duplicate IDs the first entry wins.
    const auto entries = sourceLocationEntries(session.company.settings.text("c_ID"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (parseSourceLocation(entries[i]).id == id) {
            session.ui.queueLocation(i);
            return;
        }
    }
    // An unknown ID, or a company with no entries, is a usage error thrown to the caller rather
    // than a refused run with status 2.
    throw UsageError("--location " + id + ": the company has no such source location");
}

}  // namespace

int importCompany(BatchSession& session, const Options& options, std::ostream& out) {
    const xbase::Date today = xbase::Date::today();
    CompanyContext& ctx = session.company;
    selectCompany(session.env, xbase::upperUtf8(options.value("company").value_or("")), ctx);
    // Before the company load opens a table: that rolls back what a stopped run left. A dry run
    // works on a copy and leaves the earlier run's traces to the next real one.
    const fs::path logFolder = xbase::pathFromUtf8(options.value("log-dir").value_or("."));
    // Stays empty on a dry run, so no notes of an earlier stopped run reach the run options.
    std::optional<InterruptedRun> interrupted;
    if (!options.value("dry-run")) {
        interrupted = findInterruptedRun(
            xbase::FileSystem::native(), logFolder, trimBlanks(ctx.companyName),
            {xbase::pathFromUtf8(ctx.companyDir), xbase::pathFromUtf8(session.env.dataRoot)});
    }
    std::optional<DryRunArea> dryRun;
    // Emplaced before loadCompany, so the load already works on the dry run's copy.
    if (options.value("dry-run"))
        dryRun.emplace(session);
    if (!loadCompany(session.env, ctx, session.data, session.ui, today))
        return 2;
    if (const auto zip = options.value("zip")) {
        const fs::path file = fs::absolute(xbase::pathFromUtf8(*zip));
        // Appending an empty path leaves a trailing separator. For example, "/in/DEMO24.P.zip"
        // gives sourceDir "/in/" and zipName "DEMO24.P.zip".
        ctx.sourceDir = xbase::utf8Of(file.parent_path() / "");
        ctx.zipName = xbase::utf8Of(file.filename());
        // Set after loadCompany, so it replaces the value the load read from the company's
        // settings.
        ctx.settings.set("FTPprenos", false);
    }
    if (const auto answers = options.value("answers"))
        loadAnswers(xbase::pathFromUtf8(*answers), session.ui);
    if (const auto location = options.value("location"))
        answerLocation(session, *location);

    RunOptions run =
        transferOptions(session.env, session.global, logFolder, dryRun.has_value(),
                        interrupted ? interrupted->notes() : std::vector<std::string>(), today);
    // The business register is handed over only when tirenaOk is set; otherwise the run gets a
    // null pointer.
    ImportRun importRun(session.core, session.ui,
                        session.env.tirenaOk ? &session.businessRegister : nullptr, run);
    if (!importRun.readingPhase())
        return 2;
    importRun.addingPhase();
    if (dryRun)
        dryRun->report(out);
    // The adding phase can end without reaching Finished, and that counts as stopped.
    if (importRun.phase() != RunPhase::Finished)
        return 2;
    // Any error line collected during the run turns a finished run into status 1.
    return session.core.run.errors.empty() ? 0 : 1;
}

}  // namespace kvo::batch
