/*
 * Takes back one transfer of a company. It builds an UndoRequest from the data root, the company
 * folder, the log folder and the run named on the command line, passes it to undoRun, and prints
 * every line of the result's log. Status 0 means Done; every other outcome, and a company that
 * cannot be found, gives 2.
 */
#include <filesystem>
#include <ostream>

#include "batch/verbs.h"
#include "kvo/app/routines.h"
#include "kvo/import/run_logs.h"
#include "kvo/import/run_undo.h"
#include "kvo/store/company_load.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {

int undoTransfer(BatchSession& session, const Options& options, std::ostream& out) {
    const std::string name = trimBlanks(xbase::upperUtf8(options.value("company").value_or("")));
    const std::string& root = session.env.dataRoot;
    // The separator follows the data root's own style. The root is joined to the name without one,
    // so it must already end in a separator: "/srv/area/" with "DEMO24.P" gives
    // "/srv/area/DEMO24.P/".
    const std::string separator = root.find('\\') != std::string::npos ? "\\" : "/";
    UndoRequest request;
    request.companyDir = root + name + separator;
    // An empty name is refused before the file system is asked, since root + "" would name the
    // data root itself.
    if (name.empty() || !xbase::FileSystem::native().find(xbase::pathFromUtf8(root + name))) {
        out << "Ne najdem podjetja " << name << " v " << root << ".\n";
        return 2;
    }
    request.kind = indexKindOf(request.companyDir);
    request.logFolder = xbase::pathFromUtf8(options.value("log-dir").value_or("."));
    // Either a log stamp or "last", passed through unchanged for undoRun to resolve.
    request.run = options.verbArgument;
    // A fresh stamp from today's date and the current time, separate from the stamp of the run
    // being undone.
    request.stamp = logStamp(xbase::Date::today(), trenutnicas());
    const UndoResult result = undoRun(xbase::FileSystem::native(), request);
    for (const std::string& line : result.log)
        out << line << "\n";
    return result.outcome == UndoOutcome::Done ? 0 : 2;
}

}  // namespace kvo::batch
