#include "batch/dry_run.h"

#include <ostream>

namespace kvo::batch {

// Collects the rows of every type dialog the scripted Ui recorded, in order, and prints the area's
// report after a blank line.
void DryRunArea::report(std::ostream& out) const {
    std::vector<TransactionTypeRow> offered;
    for (const auto& dialog : session_.ui.typeDialogs())
        offered.insert(offered.end(), dialog.begin(), dialog.end());
    out << "\n";
    for (const std::string& line : area_.report(offered))
        out << line << "\n";
}

}  // namespace kvo::batch
