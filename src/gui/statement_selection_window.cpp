/*
 * Builds the bank-statement selection dialog from the caller's StatementSelection: one grid row
 * per account in the order of `accounts`, a check box per row, and two date fields preset from
 * `dates`. `accept()` checks the date fields first and only then writes the check states and both
 * dates back, so a refused confirm leaves the caller's structure untouched.
 */
#include "gui/statement_selection_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/date_field.h"
#include "gui/dialog_parts.h"
#include "gui/povecava_okna.h"

namespace kvo::gui {

namespace {

enum Column { kIzbira, kOznaka, kBanka, kTrr };

// No ItemIsEditable flag: the text cells can be selected but not changed, whatever the grid's edit
// triggers.
QTableWidgetItem* readOnlyItem(const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The label text doubles as the accessible name, which the constructor reads back for the label
// placed beside the field.
DateField* dateField(QWidget* parent, const char* name, const char* label, const char* hint) {
    auto* field = new DateField(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(QString::fromUtf8(label));
    field->setToolTip(QString::fromUtf8(hint));
    return field;
}

}  // namespace

TfDodKnzr::TfDodKnzr(StatementSelection& selection, QWidget* parent)
    : QDialog(parent),
      selection_(selection),
      grid_(new QTableWidget(this)),
      from_(dateField(this, "OdDatuma", "Od datuma izpiska", "Prazno polje: ni omejitve navzdol")),
      to_(dateField(this, "DoDatuma", "Do datuma izpiska", "Prazno polje: ni omejitve navzgor")) {
    setWindowTitle(QStringLiteral("Dodatna selekcija"));
    grid_->setObjectName(QStringLiteral("grid"));
    fillGrid();
    from_->setDate(selection.dates.from);
    to_->setDate(selection.dates.to);

    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(from_->accessibleName(), this), 0, 0);
    dates->addWidget(from_, 0, 1);
    dates->addWidget(new QLabel(to_->accessibleName(), this), 1, 0);
    dates->addWidget(to_, 1, 1);
    dates->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(dates);
    layout->addLayout(buttons);
    resize(640, 380);
    TPovecavaOkna::DodajPovecavo(this);
}

void TfDodKnzr::fillGrid() {
    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Izbira"), QStringLiteral("Oznaka"),
                                      QStringLiteral("Banka"), QStringLiteral("TRR")});
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The row count is set before the items so setItem can address every row; an empty account
    // list gives an empty grid, and accept() then writes no check states.
    grid_->setRowCount(static_cast<int>(selection_.accounts.size()));
    int row = 0;
    for (const StatementAccount& account : selection_.accounts) {
        auto* check = new QTableWidgetItem;
        // The check cell is user-checkable but carries no text, so the only change the user can
        // make in a row is toggling `sel`.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(account.sel ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, kIzbira, check);
        // The client's main account may be marked "0"; the window calls it "Z".
        grid_->setItem(row, kOznaka, readOnlyItem(account.ozna == "0" ? "Z" : account.ozna));
        grid_->setItem(row, kBanka, readOnlyItem(account.banka));
        grid_->setItem(row, kTrr, readOnlyItem(account.trr2));
        ++row;
    }
    grid_->resizeColumnsToContents();
    grid_->horizontalHeader()->setStretchLastSection(true);
}

void TfDodKnzr::accept() {
    if (!datesAreValid(this))
        return;
    // Row i is written back to accounts[i]. This holds because fillGrid adds the rows in the order
    // of `accounts`, and no sorting is turned on for the grid here.
    for (int row = 0; row < grid_->rowCount(); ++row) {
        selection_.accounts[static_cast<std::size_t>(row)].sel =
            grid_->item(row, kIzbira)->checkState() == Qt::Checked;
    }
    selection_.dates = DateRange{*from_->date(), *to_->date()};
    QDialog::accept();
}

}  // namespace kvo::gui
