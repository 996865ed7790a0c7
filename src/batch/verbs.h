#pragma once
// The verbs of kvo-batch. Each returns the process's exit status: 0 done, 2 refused (the
// program's message was printed), 1 failed.

#include <iosfwd>

#include "batch/batch_session.h"

namespace kvo::batch {

// --list-companies: the data areas of VESTRAN ("area: ROOT", the one in use marked with "*"),
// then the company list of the area as the wizard shows it, "SKUPNO    " last.
int listCompanies(BatchSession& session, const Options& options, std::ostream& out);

// --show-company FOLDER: the company load as leaving the wizard's first step does it, printed
// as JSON: the company context, the company record and every loaded setting.
int showCompany(BatchSession& session, const Options& options, std::ostream& out);

}  // namespace kvo::batch
