#pragma once
// Everything the program keeps for the life of the process, in one owner: the process
// environment, the chosen company, the run in progress and the data module with its tables.
// Components receive references to the parts they need; there is no other mutable state.

#include "kvo/app/environment.h"
#include "kvo/store/company_context.h"
#include "kvo/store/data_module.h"
#include "kvo/store/run_state.h"

namespace kvo {

struct Session {
    explicit Session(xbase::FileSystem& fs = xbase::FileSystem::native()) : data(fs) {}

    Environment env;
    CompanyContext company;
    RunState run;
    DataModule data;
};

}  // namespace kvo
