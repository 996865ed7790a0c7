/*
 * Builds the partner search dialog and keeps its grid in step with a PartnerFinder over the given
 * table. The grid is filled once from the finder's rows, in the finder's order, and rows_ keeps
 * those rows so a grid row number indexes straight into it. Typed text goes to the finder, and the
 * finder's current record is then shown by selecting the grid row with the same record number.
 * When the finder answers a code, the dialog ends with that code chosen. cPOPACTRL carries the
 * choice out, and done clears it on any ending other than acceptance.
 */
#include "gui/partner_search_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/povecava_okna.h"

namespace kvo::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

TfIsciPopa::TfIsciPopa(xbase::IndexedTable& popa, QWidget* parent)
    : QDialog(parent), finder_(popa) {
    setWindowTitle("Poslovni partnerji");
    setObjectName("TfIsciPopa");

    auto* searchLabel = new QLabel("Šifra", this);
    search_ = new QLineEdit(this);
    search_->setObjectName("eSifra");
    searchLabel->setBuddy(search_);
    partner_ = new QPlainTextEdit(this);
    partner_->setObjectName("mPartner");
    partner_->setReadOnly(true);
    partner_->setMaximumHeight(60);
    help_ = new QLabel(this);
    help_->setObjectName("lPomoc");
    help_->setWordWrap(true);

    grid_ = new QTableWidget(this);
    grid_->setObjectName("grid");
    // Nine columns, in the same order as the cells array in fillGrid; the two must change
    // together.
    grid_->setColumnCount(9);
    grid_->setHorizontalHeaderLabels(
        {"Šifra", "Kratki naziv", "ID", "Dav.štev.", "Naziv", "Naziv1", "Naziv2", "Ulica", "Kraj"});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();

    ok_ = new QPushButton("V redu", this);
    ok_->setObjectName("bVRedu");
    cancel_ = new QPushButton("Preklic", this);
    cancel_->setObjectName("bPreklic");
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(search_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(partner_);
    layout->addWidget(help_);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    fillGrid();
    connect(search_, &QLineEdit::textChanged, this, &TfIsciPopa::searchChanged);
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int) { cPOPACTRL = rows_[static_cast<std::size_t>(row)].code; });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        cPOPACTRL = rows_[static_cast<std::size_t>(row)].code;
        accept();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    TPovecavaOkna::DodajPovecavo(this);
}

void TfIsciPopa::fillGrid() {
    rows_ = finder_.rows();
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const PartnerListRow& r = rows_[i];
        const std::string cells[] = {r.code,  r.shortName, r.vatPrefix, r.taxNumber, r.name,
                                     r.name1, r.name2,     r.street,    r.place};
        for (int c = 0; c < 9; ++c)
            grid_->setItem(static_cast<int>(i), c, new QTableWidgetItem(qs(cells[c])));
    }
    grid_->resizeColumnsToContents();
    showCurrent();
}

void TfIsciPopa::setPartnerText(const QString& text) {
    partner_->setPlainText(text);
}

void TfIsciPopa::setHelpText(const QString& text) {
    help_->setText(text);
}

void TfIsciPopa::setCancelCaption(const QString& caption) {
    cancel_->setText(caption);
}

void TfIsciPopa::presetSearch(const QString& text) {
    // setText emits textChanged; the flag keeps searchChanged from passing the preset text to the
    // finder, which could otherwise close the window with that code.
    presetting_ = true;
    search_->setText(text);
    presetting_ = false;
    finder_.moveTo(text.toStdString());
    showCurrent();
}

void TfIsciPopa::searchChanged(const QString& text) {
    if (presetting_)
        return;
    // When the finder answers a code for the typed text, the dialog closes with that code as the
    // choice.
    if (const auto code = finder_.textChanged(text.toStdString())) {
        showCurrent();
        cPOPACTRL = *code;
        accept();
        return;
    }
    showCurrent();
}

void TfIsciPopa::showCurrent() {
    const std::uint32_t recno = finder_.current();
    // The grid row is found by record number; when the finder's record is not in the grid, nothing
    // is left selected.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].recno == recno) {
            grid_->selectRow(static_cast<int>(i));
            grid_->scrollToItem(grid_->item(static_cast<int>(i), 0));
            return;
        }
    }
    grid_->clearSelection();
}

// reject() and the Escape key both end up here with a result other than Accepted.
void TfIsciPopa::done(int result) {
    // Whatever closes the window without confirming leaves nothing chosen.
    if (result != QDialog::Accepted)
        cPOPACTRL.clear();
    QDialog::done(result);
}

}  // namespace kvo::gui
