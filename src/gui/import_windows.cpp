/*
 * Opens each import dialog modally over the core's structure and turns its result into the bool or
 * void answer the matching Ui call expects.
 */
#include "gui/import_windows.h"

#include <QMessageBox>

#include "gui/errors_window.h"
#include "gui/gui_session.h"
#include "gui/qt_ui.h"
#include "gui/selection_window.h"
#include "gui/statement_selection_window.h"
#include "gui/transaction_types_window.h"

namespace kvo::gui {

// The session is not used here; it is taken only to keep the same signature as the other openers.
bool chooseSelectionWindow(QWidget* parent, GuiSession&, SelectionWindow& window) {
    Tfdodatno dialog(window, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool chooseStatementsWindow(QWidget* parent, StatementSelection& selection) {
    TfDodKnzr dialog(selection, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool editTransactionTypesWindow(QWidget* parent, GuiSession& session,
                                std::vector<TransactionTypeRow>& rows) {
    Tfvprok2 dialog(
        rows,
        [&session] {
            // The lambda reads the company's transaction types only when the dialog calls it, so
            // it sees the books as they are at that moment.
            return serviceTransactionTypes(session.core.data, session.core.company.typeCode);
        },
        parent);
    return dialog.exec() == QDialog::Accepted;
}

void showErrorsWindow(QWidget* parent, const std::vector<std::string>& lines) {
    TfPrikazNapak dialog(lines, parent);
    dialog.exec();
}

void showSummaryWindow(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("KVO"), toDisplayText(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace kvo::gui
