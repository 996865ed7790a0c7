#pragma once
// The Ui the wizard runs the core through: the screen's QtUi, which also keeps the rows the
// transaction-type dialog offered during a run (a trial transfer lists those without a
// conversion) and a press of "Vrste prometov..." until the run asks for it. Tests derive from
// it to answer the dialogs themselves.

#include <utility>
#include <vector>

#include "gui/qt_ui.h"

namespace kvo::gui {

class WizardUi : public QtUi {
  public:
    using QtUi::QtUi;

    bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) override {
        const bool store = QtUi::editTransactionTypes(rows);
        offeredTypes.insert(offeredTypes.end(), rows.begin(), rows.end());
        return store;
    }

    // "Vrste prometov..." pressed while the run is busy.
    void requestTransactionTypes() { typesRequested_ = true; }
    bool transactionTypesRequested() override { return std::exchange(typesRequested_, false); }

    std::vector<TransactionTypeRow> offeredTypes;

  private:
    bool typesRequested_ = false;
};

}  // namespace kvo::gui
