/*
 * Starts a batch session. The environment lookup, the program folder and the temp folder are
 * handed to the shared program start, which fills the session's parts. The data area is then
 * chosen, and the remembered company is preselected in it.
 */
#include "batch/batch_session.h"

#include <algorithm>
#include <cstdlib>

#include "kvo/app/routines.h"
#include "kvo/startup/program_start.h"
#include "kvo/store/company_load.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {

void startSession(BatchSession& session, const Options& options,
                  const std::filesystem::path& programFolder) {
    StartupSources sources{[](const char* name) { return envvar(name); }, programFolder, tempdir()};
    std::filesystem::path globalIni;
    if (const auto ini = options.value("global-ini"))
        globalIni = xbase::pathFromUtf8(*ini);
    startProgram(
        {session.core, session.global, session.businessRegister, session.registry, session.ui},
        sources, globalIni);
    // A copy of the settings: with --area the remembered Skupno is cleared for preselection only,
    // while session.global keeps it.
    GlobalSettings lastUsed = session.global;
    if (const auto area = options.value("area")) {
        session.env.dataRoot = normaliseArea(*area);
        lastUsed.skupno.clear();
    }
    preselectLastUsed(session.env, lastUsed, session.company);
}

}  // namespace kvo::batch
