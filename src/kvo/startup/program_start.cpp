/*
 * Fills the shared environment, then loads the global settings before opening the register, whose
 * password comes from them. env.tirenaOk keeps the result of the open.
 */
#include "kvo/startup/program_start.h"

#include "kvo/acquisition/retrieval_settings.h"

namespace kvo {

void startProgram(const ProgramParts& parts, const StartupSources& sources,
                  const std::filesystem::path& globalIni) {
    Environment& env = parts.core.env;
    env = createEnvironment(sources, parts.registry, parts.ui);
    if (!globalIni.empty())
        env.globalIni = globalIni;
    parts.global = GlobalSettings::load(IniFile(env.globalIni));
    if (!env.tirenaDir.empty()) {
        env.tirenaOk = parts.businessRegister.open(resolvePath(env.tirenaDir),
                                                   registerPasswordOf(parts.global));
    }
}

}  // namespace kvo
