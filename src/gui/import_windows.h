#pragma once
// Opening the dialogs of an import run: the additional selection (`Tfdodatno`), the bank-statement
// selection (`TfDodKnzr`), the transaction types (`Tfvprok2`), the error window
// (`TfPrikazNapak`) and the summary. Each edits the core's structure in place and answers as
// the matching kvo::Ui call does.

#include <string>
#include <vector>

#include "kvo/ui/ui.h"

class QWidget;

namespace kvo::gui {

struct GuiSession;

bool chooseSelectionWindow(QWidget* parent, GuiSession& session, SelectionWindow& window);
bool chooseStatementsWindow(QWidget* parent, StatementSelection& selection);
bool editTransactionTypesWindow(QWidget* parent, GuiSession& session,
                                std::vector<TransactionTypeRow>& rows);
void showErrorsWindow(QWidget* parent, const std::vector<std::string>& lines);
void showSummaryWindow(QWidget* parent, const std::string& text);

}  // namespace kvo::gui
