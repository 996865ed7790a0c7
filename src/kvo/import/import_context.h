#pragma once
// What every step of the adding phase works with: the company and its settings, the service's
// tables, the client's tables, the run state, the user (through the run-log Ui), the business
// register, the partner record tTirena and the clock. One per run; it owns none of the objects
// it names except the partner record and the field-copy plans.

#include <functional>
#include <stdexcept>
#include <string>

#include "kvo/acquisition/source_tables.h"
#include "kvo/import/copy_fields.h"
#include "kvo/register/business_register.h"
#include "kvo/store/company_context.h"
#include "kvo/store/data_module.h"
#include "kvo/store/partner_record.h"
#include "kvo/store/run_state.h"
#include "kvo/ui/ui.h"
#include "xbase/date.h"
#include "xbase/file.h"

namespace kvo {

// A problem that ends the run at once (an exhausted code template): the run shows `what()`,
// closes the tables, writes its log files and stops.
struct RunStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ImportContext {
    CompanyContext& company;
    DataModule& data;
    SourceTables& source;
    RunState& run;
    Ui& ui;  // the run-log Ui (RunLogUi): every line shown lands in the run log file
    xbase::FileSystem& fs;
    BusinessRegister* businessRegister = nullptr;  // the register when it is open
    xbase::Date today;
    std::function<std::string()> clock;  // the time of day as "hh:nn:ss"
    bool debug = false;                  // DEBUG set: the checkpoint messages are shown

    PartnerRecord tirena;  // the partner last resolved (tTirena)
    FieldCopier copier;

    const CompanySettings& settings() const { return company.settings; }
    std::string now() const { return clock ? clock() : std::string("00:00:00"); }

    // A line in the run log.
    void log(const std::string& line) { ui.appendLog(line); }
    // A problem with one document: the same line in the run log and the error list.
    void error(const std::string& line) {
        ui.appendLog(line);
        run.errors.push_back(line);
    }
    // A debug checkpoint message, shown only when DEBUG is set.
    void checkpoint(const std::string& text) {
        if (debug)
            ui.message("", text, MessageKind::Plain);
    }
    void count(Counter counter) { ++run.counters[counter]; }
};

}  // namespace kvo
