/*
 * Shows a working copy of the caller's transaction-type rows in a read-only grid. Each row's
 * service-type cell carries a "..." button, and eight read-only account fields below the grid
 * follow the current row. The button asks `serviceTypes_` for a fresh list, opens TfIzbiraVP on it
 * and, on confirmation, copies the chosen service type into the copy and redraws that row. Only
 * "Zapiši" assigns the copy back to the caller's vector through `target_`.
 */
#include "gui/transaction_types_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/grid_navigator.h"
#include "gui/povecava_okna.h"
#include "gui/qt_ui.h"
#include "gui/transaction_type_choice_window.h"

namespace kvo::gui {

namespace {

enum Column { kVproiz, kIzopis, kVprov, kVopis, kNovo, kColumns };

const char* const kIntro =
    "Novi podatki vsebujejo vrste prometov, za katere pretvorba še ni podana.\r\nČe želiš "
    "podati drugačno vrsto prometa, kot je predlagana, pritisni gumb v vrstici z vrsto "
    "prometa.\r\nVrstice z novimi prometi so v tabeli zapisane z rdečo barvo.";

// The account fields in display order, with the row member each shows.
struct AccountField {
    const char* name;
    std::string TransactionTypeRow::*member;
};
// Order matters: entries 0 to 3 are the client's accounts and 4 to 7 the service's, which
// accountFields lays out as two rows of four.
const std::array<AccountField, 8> kAccountFields{{{"sfpro", &TransactionTypeRow::sfpro},
                                                  {"smpro", &TransactionTypeRow::smpro},
                                                  {"sfppr", &TransactionTypeRow::sfppr},
                                                  {"smppr", &TransactionTypeRow::smppr},
                                                  {"vfpro", &TransactionTypeRow::vfpro},
                                                  {"vmpro", &TransactionTypeRow::vmpro},
                                                  {"vfppr", &TransactionTypeRow::vfppr},
                                                  {"vmppr", &TransactionTypeRow::vmppr}}};

}  // namespace

// The grid is sized from the caller's `rows`, while `rows_` is its copy. Both have the same
// length, so grid row r is rows_[r] throughout.
Tfvprok2::Tfvprok2(std::vector<TransactionTypeRow>& rows,
                   std::function<std::vector<ServiceTransactionType>()> serviceTypes,
                   QWidget* parent)
    : QDialog(parent),
      target_(rows),
      rows_(rows),
      serviceTypes_(std::move(serviceTypes)),
      grid_(new QTableWidget(static_cast<int>(rows.size()), kColumns, this)) {
    setWindowTitle(QStringLiteral("Konverzijska tabela za vrste prometov"));
    auto* intro = new QLabel(toDisplayText(kIntro), this);
    intro->setWordWrap(true);

    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("VP - stranka"), QStringLiteral("Opis"),
                                      QStringLiteral("VP - servis"), QStringLiteral("Opis"),
                                      QStringLiteral("novo")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    for (int row = 0; row < grid_->rowCount(); ++row) {
        fillRow(row);
        // The button sits over the right end of the cell; the type shows through on its left.
        auto* cell = new QWidget(grid_);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addStretch();
        auto* choose = new QToolButton(cell);
        choose->setObjectName(QStringLiteral("izbiraVP"));
        choose->setText(QStringLiteral("..."));
        cellLayout->addWidget(choose);
        // The row index is captured by value when the button is made. Rows are never added or
        // removed here, so it stays the row the button sits in.
        connect(choose, &QToolButton::clicked, this, [this, row] { izberiVrstoPrometa(row); });
        grid_->setCellWidget(row, kVprov, cell);
    }
    grid_->resizeColumnsToContents();
    // The extra 40 pixels make room for the "..." button laid over the cell's right end.
    grid_->setColumnWidth(kVprov, grid_->columnWidth(kVprov) + 40);
    // Only the new row is passed on; showAccounts clears the fields when there is no current row
    // (-1).
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { showAccounts(row); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(makeGridNavigator(grid_, this));
    layout->addWidget(grid_);
    layout->addWidget(accountFields());
    layout->addWidget(buttonRow());
    resize(760, 520);
    // Opened on its first row.
    moveGridTo(grid_, 0);
    // Fills the account fields for the row moveGridTo left current. With no rows, currentRow() is
    // -1 and the fields stay empty.
    showAccounts(grid_->currentRow());
    TPovecavaOkna::DodajPovecavo(this);
}

void Tfvprok2::fillRow(int row) {
    const TransactionTypeRow& r = rows_[static_cast<std::size_t>(row)];
    const std::string values[] = {r.vproiz, r.izopis, r.vprov, r.vopis};
    for (int c = 0; c < 4; ++c)
        grid_->setItem(row, c, new QTableWidgetItem(QString::fromStdString(values[c])));
    auto* novo = new QTableWidgetItem;
    novo->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The flags leave out ItemIsUserCheckable, so the user cannot toggle the check; "novo" only
    // shows the row's state.
    novo->setCheckState(r.novo ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(row, kNovo, novo);
    // Every column of the row takes the colour, the check cell included. fillRow replaces the
    // row's items, so a later call repaints the row from the current `novo`.
    const QBrush colour(r.novo ? Qt::red : Qt::black);
    for (int c = 0; c < kColumns; ++c)
        grid_->item(row, c)->setForeground(colour);
}

QWidget* Tfvprok2::accountFields() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Konti stranke"), panel), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Konti servisa"), panel), 1, 0);
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        accounts_[i] = new QLineEdit(panel);
        accounts_[i]->setObjectName(QString::fromLatin1(kAccountFields[i].name));
        accounts_[i]->setReadOnly(true);
        // Index to cell: i = 5 gives row 5 / 4 = 1 (the service side) and column 5 % 4 + 1 = 2.
        // Column 0 holds each side's label.
        grid->addWidget(accounts_[i], static_cast<int>(i / 4), static_cast<int>(i % 4) + 1);
    }
    return panel;
}

QWidget* Tfvprok2::buttonRow() {
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* store = new QPushButton(QStringLiteral("Zapiši"), row);
    store->setObjectName(QStringLiteral("Zapisi"));
    connect(store, &QPushButton::clicked, this, [this] {
        // The whole copy replaces the caller's vector before accept(), so Accepted always comes
        // with the edits already written.
        target_ = rows_;
        accept();
    });
    auto* discard = new QPushButton(QStringLiteral("Ne zapiši"), row);
    discard->setObjectName(QStringLiteral("NeZapisi"));
    connect(discard, &QPushButton::clicked, this, &Tfvprok2::reject);
    buttons->addStretch();
    buttons->addWidget(store);
    buttons->addWidget(discard);
    return row;
}

void Tfvprok2::showAccounts(int row) {
    const bool valid = row >= 0 && row < static_cast<int>(rows_.size());
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        accounts_[i]->setText(valid ? QString::fromStdString(rows_[static_cast<std::size_t>(row)].*
                                                             kAccountFields[i].member)
                                    : QString());
    }
}

void Tfvprok2::izberiVrstoPrometa(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    grid_->setCurrentCell(row, kVprov);
    TransactionTypeRow& r = rows_[static_cast<std::size_t>(row)];
    std::vector<ServiceTransactionType> types;
    // Only std::exception is caught here. The message shows its text, and the row is left
    // unchanged.
    try {
        if (serviceTypes_)
            types = serviceTypes_();
    } catch (const std::exception& e) {
        // The service's types could not be read: no choice this time, the rows stay.
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    TfIzbiraVP choice(std::move(types), r.vprov, this);
    if (choice.exec() != QDialog::Accepted)
        return;
    const std::optional<ServiceTransactionType> t = choice.chosen();
    if (!t)
        return;
    // Only the service side and its description change. The client's code, description and `novo`
    // stay, so a red row stays red.
    r.vprov = t->vstrctrl;
    r.vopis = t->vstropis;
    r.vfpro = t->vstrfpro;
    r.vmpro = t->vstrmpro;
    r.vfppr = t->vstrfppr;
    r.vmppr = t->vstrmppr;
    fillRow(row);
    showAccounts(row);
}

}  // namespace kvo::gui
