#pragma once
// What every run of the program does before its first window or verb: the process environment
// (VESTRAN, TIRENA, the folders, the remembered window position), the global settings file and
// the business register named by TIRENA. The desktop program and kvo-batch both start here.

#include <filesystem>

#include "kvo/app/environment.h"
#include "kvo/register/business_register.h"
#include "kvo/settings/global_settings.h"
#include "kvo/store/session.h"

namespace kvo {

class Registry;
class Ui;

struct ProgramParts {
    Session& core;
    GlobalSettings& global;
    BusinessRegister& businessRegister;
    Registry& registry;
    Ui& ui;
};

// Builds the environment (messages for a missing VESTRAN or data root go to `ui`), reads the
// global settings file (`globalIni` when given, else KVO.dbf beside the program) and opens the
// register when TIRENA names one, with the password the global settings give.
void startProgram(const ProgramParts& parts, const StartupSources& sources,
                  const std::filesystem::path& globalIni = {});

}  // namespace kvo
