#pragma once
// The end of a transfer's adding phase (or of a run that stopped in it): the control totals
// table into the run log, and an error line (run log and error list) for every sum that the
// books hold otherwise than the package offered it.

#include "kvo/store/run_state.h"
#include "kvo/ui/ui.h"

namespace kvo {

// Nothing when no kind ran. `ui` is the run-log Ui.
void reportControlTotals(Ui& ui, RunState& run);

}  // namespace kvo
