/*
 * Shows the stored location entries in an editable combo box and accepts only text that matches
 * one of them exactly. The matching index is kept for `chosen()`; any other text leaves the dialog
 * open with a prompt.
 */
#include "gui/source_location_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/povecava_okna.h"
#include "gui/qt_ui.h"

namespace kvo::gui {

TfIzbiraID::TfIzbiraID(const std::vector<std::string>& entries, QWidget* parent)
    : QDialog(parent), entries_(entries) {
    setObjectName("fIzbiraID");
    setWindowTitle(QStringLiteral("Izbira lokacije izvora podatkov"));
    combo_ = new QComboBox;
    combo_->setObjectName("ComboBox1");
    combo_->setEditable(true);
    // NoInsert keeps typed text out of the list, so the entries stay the ones given and their
    // indices stay valid for `chosen_`.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& entry : entries_)
        combo_->addItem(QString::fromStdString(entry));
    combo_->setCurrentIndex(entries_.empty() ? -1 : 0);
    combo_->setMinimumWidth(260);

    auto* ok = new QPushButton(QStringLiteral("V redu"));
    ok->setObjectName("Button1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfIzbiraID::accept);

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("ID lokacije")));
    line->addWidget(combo_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);
    TPovecavaOkna::DodajPovecavo(this);
}

void TfIzbiraID::accept() {
    const std::string typed = combo_->currentText().toStdString();
    // The first entry equal to the typed text wins, so with duplicate entries the lower index is
    // returned. The comparison is exact, case and blanks included.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == typed) {
            chosen_ = i;
            QDialog::accept();
            return;
        }
    }
    QtUi ui(this);
    ui.message("", "Izberi lokacijo s seznama!", MessageKind::Plain);
}

}  // namespace kvo::gui
