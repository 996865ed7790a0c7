#pragma once
// `TfDodKnzr`: the bank-statement selection. A grid of the client's accounts and the cash desk,
// each with its "Izbira" check box, and the range of statement dates (empty: no limit). The
// window writes the choices and dates back into the caller's StatementSelection only on
// "V redu"; the caller owns that structure and keeps it alive while the window is open.

#include <QDialog>

#include "kvo/ui/ui.h"

class QTableWidget;

namespace kvo::gui {

class DateField;

class TfDodKnzr : public QDialog {
    Q_OBJECT
  public:
    explicit TfDodKnzr(StatementSelection& selection, QWidget* parent = nullptr);

  public slots:
    // "V redu": refused (with a message) while a date field holds something that is no date.
    void accept() override;

  private:
    void fillGrid();

    StatementSelection& selection_;
    QTableWidget* grid_;
    DateField* from_;
    DateField* to_;
};

}  // namespace kvo::gui
