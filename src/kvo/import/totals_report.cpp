/*
 * Writes the control totals table into the run log, then logs each differing sum and also adds it
 * to the run's error list.
 */
#include "kvo/import/totals_report.h"

namespace kvo {

void reportControlTotals(Ui& ui, RunState& run) {
    if (run.totals.empty())
        return;
    ui.appendLog("");
    for (const std::string& line : run.totals.table())
        ui.appendLog(line);
    const std::vector<std::string> differences = run.totals.differences();
    if (!differences.empty())
        ui.appendLog("");
    for (const std::string& line : differences) {
        ui.appendLog(line);
        run.errors.push_back(line);
    }
}

}  // namespace kvo
