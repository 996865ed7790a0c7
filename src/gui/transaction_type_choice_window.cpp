/*
 * Lists the given service transaction types in a read-only grid with single-row selection and
 * starts on the row whose code matches `current`. `chosen()` reports whichever row is current when
 * the caller reads it, and a double-click accepts as well.
 */
#include "gui/transaction_type_choice_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/dialog_parts.h"
#include "gui/povecava_okna.h"
#include "kvo/app/routines.h"

namespace kvo::gui {

TfIzbiraVP::TfIzbiraVP(std::vector<ServiceTransactionType> types, const std::string& current,
                       QWidget* parent)
    : QDialog(parent), types_(std::move(types)), grid_(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("Izbira vrste prometa"));
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setColumnCount(6);
    grid_->setHorizontalHeaderLabels({"VP", "opis", "konto 1", "konto 2", "konto 3", "konto 4"});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->setRowCount(static_cast<int>(types_.size()));
    int start = 0;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const ServiceTransactionType& t = types_[static_cast<std::size_t>(row)];
        const std::string values[] = {t.vstrctrl, t.vstropis, t.vstrfpro,
                                      t.vstrmpro, t.vstrfppr, t.vstrmppr};
        for (int c = 0; c < 6; ++c)
            grid_->setItem(row, c, new QTableWidgetItem(QString::fromStdString(values[c])));
        // Codes are compared with blanks trimmed, so "12 " matches "12". If several rows match,
        // the loop keeps overwriting `start` and the last one wins; with no match or an empty
        // `current` the grid opens on row 0.
        if (!current.empty() && trimBlanks(t.vstrctrl) == trimBlanks(current))
            start = row;
    }
    grid_->resizeColumnsToContents();
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(start, 0);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TfIzbiraVP::accept);

    auto* buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons, QStringLiteral("V redu"), QStringLiteral("Preklic"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(620, 400);
    TPovecavaOkna::DodajPovecavo(this);
}

std::optional<ServiceTransactionType> TfIzbiraVP::chosen() const {
    const int row = grid_->currentRow();
    // currentRow() is -1 when the grid is empty, hence the range check before indexing.
    if (row < 0 || row >= static_cast<int>(types_.size()))
        return std::nullopt;
    return types_[static_cast<std::size_t>(row)];
}

}  // namespace kvo::gui
