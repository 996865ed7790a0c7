/*
 * Builds the tariff conversion dialog: a read-only header with the client's code, rate and name,
 * and below it a single-row-selection grid over the given service tariffs. The row whose code
 * equals `current` is preselected. "V redu" or a double-click accepts, and `chooseVatTariff` turns
 * the accepted dialog's current row into the result.
 */
#include "gui/vat_tariff_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/amounts.h"
#include "gui/povecava_okna.h"

namespace kvo::gui {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

// The amount as `amountText` formats it, followed by a space and a percent sign.
QString formatRate(double rate) {
    return amountText(rate) + QStringLiteral(" %");
}

Tfddv::Tfddv(const TariffInfo& client, std::vector<ServiceTariff> tariffs,
             const std::string& current, QWidget* parent)
    : QDialog(parent), tariffs_(std::move(tariffs)) {
    setObjectName("fddv");
    setWindowTitle(QStringLiteral("Konverzija tarife DDV"));

    auto* code = new QLineEdit(q(client.code));
    code->setObjectName("sifra");
    code->setReadOnly(true);
    code->setMaximumWidth(80);
    auto* rate = new QLabel(formatRate(client.rate));
    rate->setObjectName("stopnja");
    auto* name = new QLabel(q(client.name));
    name->setObjectName("naziv");
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Tarifa DDV")), 0, 0);
    top->addWidget(code, 0, 1);
    top->addWidget(rate, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Naziv")), 1, 0);
    top->addWidget(name, 1, 1, 1, 2);
    top->setColumnStretch(3, 1);

    // The row count comes from `tariffs_`, after the move, so grid rows and tariff indices match
    // one to one.
    grid_ = new QTableWidget(static_cast<int>(tariffs_.size()), 6);
    grid_->setObjectName("DBGrid1");
    grid_->setHorizontalHeaderLabels({QStringLiteral("Šifra DDV"), QStringLiteral("Tarifa DDV"),
                                      QStringLiteral("Naziv"), QStringLiteral("mat. stor."),
                                      QStringLiteral("mat. trgo."), QStringLiteral("mat.proiz.")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    int selected = 0;
    for (int r = 0; r < static_cast<int>(tariffs_.size()); ++r) {
        const ServiceTariff& t = tariffs_[r];
        // Names are cut to their first 15 characters in the grid; `chosen()` still returns the
        // full tariff.
        const QString cells[] = {q(t.tariff.code),
                                 formatRate(t.tariff.rate),
                                 q(t.tariff.name).left(15),
                                 q(t.services),
                                 q(t.goods),
                                 q(t.products)};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the rate column is right-aligned, so the amounts line up.
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
        // The comparison is exact, with no trimming. With several matches the last row wins; with
        // none, the first row is selected.
        if (!current.empty() && t.tariff.code == current)
            selected = r;
    }
    // selectRow is skipped on an empty grid; chosen() then finds no current row and gives nullopt.
    if (!tariffs_.empty())
        grid_->selectRow(selected);
    grid_->resizeColumnsToContents();
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });

    auto* ok = new QPushButton(QStringLiteral("V redu"));
    ok->setObjectName("Button1");
    ok->setDefault(true);
    // The button connects straight to QDialog::accept with no check, so an accepted dialog's
    // result is whatever row is current.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(
        QStringLiteral("Izberi tarifo DDV, v katero bo program pretvoril zgornji davek:")));
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(640, 400);
    TPovecavaOkna::DodajPovecavo(this);
}

std::optional<ServiceTariff> Tfddv::chosen() const {
    const int r = grid_->currentRow();
    if (r < 0 || r >= static_cast<int>(tariffs_.size()))
        return std::nullopt;
    return tariffs_[r];
}

std::optional<ServiceTariff> chooseVatTariff(QWidget* parent, const TariffInfo& client,
                                             std::vector<ServiceTariff> tariffs,
                                             const std::string& current) {
    Tfddv dialog(client, std::move(tariffs), current, parent);
    // A closed or cancelled dialog gives nullopt here. An accepted one can still give nullopt when
    // the list was empty.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

}  // namespace kvo::gui
