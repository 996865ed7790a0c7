#pragma once
// Everything the program keeps for the life of the process, in one owner: the process
// environment, the chosen company, the run in progress and the data module with its tables.
// Components receive references to the parts they need; there is no other mutable state.

#include "kvo/app/environment.h"
#include "kvo/store/company_context.h"
#include "kvo/store/data_module.h"
#include "kvo/store/run_state.h"

namespace kvo {

class SourceTables;

struct Session {
    explicit Session(xbase::FileSystem& fs = xbase::FileSystem::native()) : data(fs) {}

    Environment env;
    CompanyContext company;
    RunState run;
    DataModule data;
    // The client's tables of the run in progress, while its reading phase has them open (the
    // run owns them); null otherwise. The settings dialog reads tariffs and types through it.
    SourceTables* sources = nullptr;
};

}  // namespace kvo
