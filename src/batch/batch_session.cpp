#include "batch/batch_session.h"

#include <algorithm>
#include <cstdlib>

#include "kvo/acquisition/retrieval_settings.h"
#include "kvo/app/routines.h"
#include "kvo/store/company_load.h"

namespace kvo::batch {

void startSession(BatchSession& session, const Options& options,
                  const std::filesystem::path& programFolder) {
    StartupSources sources{[](const char* name) { return envvar(name); }, programFolder, tempdir()};
    session.env = createEnvironment(sources, session.registry, session.ui);
    if (const auto ini = options.value("global-ini"))
        session.env.globalIni = *ini;
    session.global = GlobalSettings::load(IniFile(session.env.globalIni));
    if (!session.env.tirenaDir.empty()) {
        session.env.tirenaOk = session.businessRegister.open(resolvePath(session.env.tirenaDir),
                                                             registerPasswordOf(session.global));
    }
    GlobalSettings lastUsed = session.global;
    if (const auto area = options.value("area")) {
        session.env.dataRoot = normaliseArea(*area);
        lastUsed.skupno.clear();
    }
    preselectLastUsed(session.env, lastUsed, session.company);
}

}  // namespace kvo::batch
