/*
 * Checks a company's package without changing its folder. It selects the named company, loads it
 * read-only, and optionally points the package source at the --zip file. It then runs only the
 * reading phase and prints the package path. Returns 2 when the load refuses or nothing was read,
 * and 0 otherwise.
 */
#include <ostream>

#include "batch/verbs.h"
#include "kvo/acquisition/reading_phase.h"
#include "kvo/app/routines.h"
#include "kvo/store/company_load.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {

namespace {

namespace fs = std::filesystem;

// The company load without its writes: the settings file is read (a missing one gives the
// load defaults and is not created) and the conversion table is left alone, so that a check
// changes nothing in the company folder. False after the load's refusal message.
bool loadCompanyReadOnly(BatchSession& session, xbase::Date today) {
    CompanyContext& ctx = session.company;
    // The index kind is taken from the company folder and stored in both the environment and the
    // context; setCompany below uses the context's copy.
    session.env.indexType = indexKindOf(ctx.companyDir);
    ctx.indexKind = session.env.indexType;
    if (ctx.popaDir.empty()) {
        session.ui.message("", "Ne najdem podatkov o poslovnih partnerjih.", MessageKind::Plain);
        return false;
    }
    // The business year and the settings defaults both come from today's year.
    ctx.businessYear = today.year();
    ctx.settings = CompanySettings(derivedZipName(trimBlanks(ctx.companyName)), today.year());
    ctx.settings.load(
        IniFile(xbase::pathFromUtf8(ctx.companyDir) / std::string(kCompanySettingsFile)));
    ctx.zipName = ctx.settings.text("imezipa");
    ctx.sourceDir = ctx.settings.text("izvor");
    session.data.setCompany(xbase::pathFromUtf8(session.env.dataRoot),
                            xbase::pathFromUtf8(ctx.companyDir), ctx.indexKind);
    ctx.firma = session.data.getfirmadata();
    // The tables opened to read the company record are closed right away.
    session.data.closeAllTables();
    if (ctx.firma.taxNumber.empty()) {
        session.ui.message("", "V programu SELUN vnesi davčno številko firme.!!!",
                           MessageKind::Plain);
        return false;
    }
    return true;
}

}  // namespace

int checkPackage(BatchSession& session, const Options& options, std::ostream& out) {
    const xbase::Date today = xbase::Date::today();
    // parseOptions refuses --check-package without --company, so the empty fallback is not reached
    // from the command line; the folder name is upper-cased before the company is selected.
    selectCompany(session.env, xbase::upperUtf8(options.value("company").value_or("")),
                  session.company);
    if (!loadCompanyReadOnly(session, today))
        return 2;
    CompanyContext& ctx = session.company;
    if (const auto zip = options.value("zip")) {
        // The --zip path is made absolute and split: appending "" gives the folder a trailing
        // separator for sourceDir, and the file name becomes zipName. The printed package path is
        // then the two joined, and FTPprenos is set to false in the loaded settings.
        const fs::path file = fs::absolute(xbase::pathFromUtf8(*zip));
        ctx.sourceDir = xbase::utf8Of(file.parent_path() / "");
        ctx.zipName = xbase::utf8Of(file.filename());
        ctx.settings.set("FTPprenos", false);
    }
    ReadingPhaseRequest request;
    request.tempDir = session.env.tempDir;
    request.global = session.global;
    request.today = today;
    request.time = trenutnicas();
    const ReadingPhaseResult result = runReadingPhase(ctx, request, session.ui);
    // The package path goes to out only when the reading phase read the package.
    if (!result.read)
        return 2;
    out << "package: " << ctx.sourceDir << ctx.zipName << "\n";
    return 0;
}

}  // namespace kvo::batch
