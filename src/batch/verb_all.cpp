// --all: every company of the area whose package is waiting, one after another, each as its
// own import run (its own session, log files and answers), one line per company.

#include <filesystem>
#include <ostream>
#include <sstream>

#include "batch/verbs.h"
#include "kvo/app/routines.h"
#include "kvo/settings/company_settings.h"
#include "kvo/settings/ini_file.h"
#include "xbase/codepage/codepage.h"
#include "xbase/date.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {

namespace {

namespace fs = std::filesystem;

// The company's archive file when its package comes from a folder and lies there (found
// case-blind); nothing when it is not there. Read from the settings file without the company
// load, which would write into a company that has nothing to transfer.
enum class Waiting { Nothing, InFolder, OnServer };

Waiting packageWaiting(const BatchSession& session, const std::string& folder) {
    const fs::path companyDir = xbase::pathFromUtf8(session.env.dataRoot + folder);
    CompanySettings settings(derivedZipName(folder), xbase::Date::today().year());
    // The data root is named as the suite names it, in capitals: found case-blind.
    xbase::FileSystem& files = xbase::FileSystem::native();
    const fs::path file = companyDir / std::string(kCompanySettingsFile);
    if (files.find(file))
        settings.load(IniFile(files, file));
    if (settings.flag("FTPprenos") && !session.global.dsServisa.empty())
        return Waiting::OnServer;
    const std::string name = settings.text("imezipa");
    std::error_code ec;
    const fs::path izvor = xbase::pathFromUtf8(settings.text("izvor"));
    if (name.empty() || !fs::is_directory(izvor, ec))
        return Waiting::Nothing;
    for (fs::directory_iterator it(izvor, ec), end; !ec && it != end; it.increment(ec)) {
        if (xbase::upperUtf8(xbase::utf8Of(it->path().filename())) == xbase::upperUtf8(name) &&
            it->is_regular_file(ec))
            return Waiting::InFolder;
    }
    return Waiting::Nothing;
}

// "added 12 (Stranke: 1, Računi : 10, ...)" of the counters that are not 0.
std::string addedText(const RunState& run) {
    static const char* const labels[] = {
        "Stranke: ",    "Delavci: ",   "Računi : ",       "Stroški: ",      "Dobavnice: ",
        "Predračuni: ", "Trošarina: ", "Potni nalogi : ", "Žiro računi : ", "Stroškovna mesta : "};
    int total = 0;
    std::string parts;
    for (std::size_t i = 0; i < run.counters.size(); ++i) {
        if (run.counters[i] == 0)
            continue;
        total += run.counters[i];
        parts +=
            (parts.empty() ? "" : ", ") + std::string(labels[i]) + std::to_string(run.counters[i]);
    }
    return "added " + std::to_string(total) + (parts.empty() ? "" : " (" + parts + ")");
}

}  // namespace

int importAll(const Options& options, const fs::path& programFolder, std::ostream& out,
              std::ostream& err) {
    std::vector<std::string> companies;
    {
        std::ostringstream quiet;
        BatchSession listing(quiet, quiet);
        startSession(listing, options, programFolder);
        if (listing.env.endRequested)
            return 2;
        for (const std::string& entry : listing.env.companyList) {
            if (entry != kSkupnoEntry)
                companies.push_back(trimBlanks(entry));
        }
    }
    int worst = 0;
    for (const std::string& folder : companies) {
        Options one = options;
        one.verb = "import";
        one.values["company"] = folder;
        // Runs of two companies may fall in one second, whose stamp names the log files.
        const fs::path logs = xbase::pathFromUtf8(options.value("log-dir").value_or(".")) /
                              xbase::pathFromUtf8(folder);
        fs::create_directories(logs);
        one.values["log-dir"] = xbase::utf8Of(logs);
        // The run's own output is its log file; the console gets one line per company.
        std::ostringstream runOut, runErr;
        BatchSession session(runOut, runErr);
        startSession(session, one, programFolder);
        if (packageWaiting(session, folder) == Waiting::Nothing) {
            out << folder << ": nothing waiting" << std::endl;
            continue;
        }
        int status = 2;
        try {
            status = importCompany(session, one, runOut);
        } catch (const std::exception& e) {
            err << "kvo-batch: " << folder << ": " << e.what() << "\n";
        }
        const RunState& run = session.core.run;
        if (status == 0) {
            out << folder << ": " << addedText(run) << std::endl;
        } else if (status == 1) {
            out << folder << ": " << addedText(run) << ", errors " << run.errors.size()
                << std::endl;
        } else {
            out << folder << ": stopped" << std::endl;
        }
        worst = std::max(worst, status == 0 ? 0 : status == 1 ? 1 : 2);
    }
    return worst;
}

}  // namespace kvo::batch
