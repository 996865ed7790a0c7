#pragma once
// What every kvo-batch verb starts with: the process environment as the desktop program builds
// it, the data area chosen as the wizard chooses it (or by --area), and the global settings.

#include <filesystem>
#include <iosfwd>
#include <memory>

#include "batch/console_ui.h"
#include "batch/options.h"
#include "kvo/app/environment.h"
#include "kvo/register/business_register.h"
#include "kvo/settings/global_settings.h"
#include "kvo/settings/registry.h"
#include "kvo/store/session.h"

namespace kvo::batch {

struct BatchSession {
    ConsoleUi ui;
    MemoryRegistry registry;  // a headless run leaves the user's window settings alone
    Session core;
    GlobalSettings global;
    BusinessRegister businessRegister;  // TIRENA, when installed
    // The parts of the core session the verbs use most, by their short names.
    Environment& env = core.env;
    CompanyContext& company = core.company;
    DataModule& data = core.data;

    BatchSession(std::ostream& out, std::ostream& err) : ui(out, err) {}
};

// Builds the environment (VESTRAN, TIRENA, the program's folder), reads the global settings
// file (--global-ini or the one beside the program), opens the business register named by
// TIRENA when it is there (with the password TirenaGeslo gives), and picks the data area:
// --area, else the remembered Skupno when it is one of VESTRAN's areas, else the first area;
// the remembered Userdir is selected when that area lists it (as the wizard's first page).
void startSession(BatchSession& session, const Options& options,
                  const std::filesystem::path& programFolder);

}  // namespace kvo::batch
