/*
 * Shows a ClientDocumentList read-only in a dialog. makeGrid builds a table widget with one row
 * per list row and one column per list column. The constructor adds the grid navigator above the
 * grid and moves to row 0.
 */
#include "gui/client_documents_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/amounts.h"
#include "gui/grid_navigator.h"
#include "gui/povecava_okna.h"

namespace kvo::gui {

namespace {

// Cells are filled up to the shorter of the column count and the row's values. A short row leaves
// its last cells empty, and extra values are ignored. Amount columns go through amountItem, so
// "1464.00" shows as an amount.
QTableWidget* makeGrid(const ClientDocumentList& list, QWidget* parent) {
    auto* grid = new QTableWidget(static_cast<int>(list.rows.size()),
                                  static_cast<int>(list.columns.size()), parent);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    QStringList titles;
    for (const auto& column : list.columns)
        titles << QString::fromStdString(column.title);
    grid->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto& values = list.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < grid->columnCount() && c < static_cast<int>(values.size()); ++c) {
            const auto column = static_cast<std::size_t>(c);
            const QString text = QString::fromStdString(values[column]);
            grid->setItem(
                r, c, list.columns[column].amount ? amountItem(text) : new QTableWidgetItem(text));
        }
    }
    grid->resizeColumnsToContents();
    return grid;
}

}  // namespace

ClientDocumentsWindow::ClientDocumentsWindow(const ClientDocumentList& list, QWidget* parent)
    : QDialog(parent), grid_(makeGrid(list, this)) {
    setWindowTitle(QString::fromStdString(list.caption));
    QHBoxLayout* navigator = makeGridNavigator(grid_, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(grid_);
    resize(900, 450);
    moveGridTo(grid_, 0);
    TPovecavaOkna::DodajPovecavo(this);
}

}  // namespace kvo::gui
