#pragma once
// `Tfvprok2`: the conversion of the client's transaction types. A grid over the rows the core
// proposed (rows without a stored conversion in red), the four accounts of each side of the
// current row, and per row a button that opens `TfIzbiraVP` to choose another service type.
// The window edits its own copy; "Zapiši" writes it into the caller's rows and answers
// Accepted, "Ne zapiši" leaves them as they were. The caller owns the rows and keeps them
// alive while the window is open.

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "kvo/import/transaction_types.h"

class QLineEdit;
class QTableWidget;

namespace kvo::gui {

class Tfvprok2 : public QDialog {
    Q_OBJECT
  public:
    // `serviceTypes` lists what the choice window offers; asked each time it opens.
    Tfvprok2(std::vector<TransactionTypeRow>& rows,
             std::function<std::vector<ServiceTransactionType>()> serviceTypes,
             QWidget* parent = nullptr);

    // The button of row `row`: opens the choice window and, on "V redu", puts the chosen
    // type into the row.
    void izberiVrstoPrometa(int row);

  private:
    void fillRow(int row);
    void showAccounts(int row);
    QWidget* accountFields();
    QWidget* buttonRow();

    std::vector<TransactionTypeRow>& target_;
    std::vector<TransactionTypeRow> rows_;
    std::function<std::vector<ServiceTransactionType>()> serviceTypes_;
    QTableWidget* grid_;
    std::array<QLineEdit*, 8> accounts_{};  // the client's four, then the service's four
};

}  // namespace kvo::gui
