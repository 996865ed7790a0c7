#pragma once
// What the desktop program keeps for the life of the process: the core session (environment,
// chosen company, run, data module), the global settings, the user's registry values and the
// business register. The program entry owns the one GuiSession; windows receive a reference.

#include <memory>

#include "kvo/register/business_register.h"
#include "kvo/settings/global_settings.h"
#include "kvo/settings/registry.h"
#include "kvo/store/session.h"

namespace kvo::gui {

struct GuiSession {
    Session core;
    GlobalSettings global;
    std::unique_ptr<Registry> registry = std::make_unique<MemoryRegistry>();
    BusinessRegister businessRegister;  // TIRENA, when installed
};

}  // namespace kvo::gui
