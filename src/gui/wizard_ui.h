#pragma once
// The Ui the wizard runs the core through: the screen's QtUi, which also keeps the rows the
// transaction-type dialog offered during a run (a trial transfer lists those without a
// conversion). Tests derive from it to answer the dialogs themselves.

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

    std::vector<TransactionTypeRow> offeredTypes;
};

}  // namespace kvo::gui
