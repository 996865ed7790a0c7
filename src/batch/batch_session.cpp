#include "batch/batch_session.h"

#include <algorithm>
#include <cstdlib>

#include "kvo/app/routines.h"

namespace kvo::batch {

void startSession(BatchSession& session, const Options& options,
                  const std::filesystem::path& programFolder) {
    StartupSources sources{[](const char* name) { return envvar(name); }, programFolder, tempdir()};
    session.env = createEnvironment(sources, session.registry, session.ui);
    if (const auto ini = options.value("global-ini"))
        session.env.globalIni = *ini;
    session.global = GlobalSettings::load(IniFile(session.env.globalIni));
    if (!session.env.tirenaDir.empty()) {
        session.env.tirenaOk = session.businessRegister.open(resolvePath(session.env.tirenaDir));
    }
    const auto areas = areaEntries(session.env.areaList);
    if (const auto area = options.value("area")) {
        session.env.dataRoot = normaliseArea(*area);
    } else if (!session.global.skupno.empty() &&
               std::find(areas.begin(), areas.end(), session.global.skupno) != areas.end()) {
        session.env.dataRoot = session.global.skupno;
    }
    session.env.companyList = seznamfirm(resolvePath(session.env.dataRoot));
}

}  // namespace kvo::batch
