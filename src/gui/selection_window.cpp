/*
 * Builds the Tfdodatno dialog over a SelectionWindow. Its parts are a read-only line with the last
 * transferred document, date-range panels that each edit one DateRange of that structure, a
 * document-number panel and a button row. rangePanel records each pair of DateFields together with
 * the DateRange it edits in ranges_. Both brisiVseDatume and accept walk that list, so every built
 * range is cleared and written back in one loop. The receipt, posting and DUR panels are always
 * built and only hidden as the structure's flags ask, so hidden ranges are still cleared and still
 * written back.
 */
#include "gui/selection_window.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/client_documents_window.h"
#include "gui/date_field.h"
#include "gui/dialog_parts.h"
#include "gui/povecava_okna.h"
#include "gui/qt_ui.h"

namespace kvo::gui {

namespace {

// These hints become tooltips, passed through toDisplayText.
const char* const kHintFrom = "Prazno polje: ni omejitve navzdol";
const char* const kHintTo = "Prazno polje: ni omejitve navzgor";
const char* const kHintNumberFrom =
    "Številka dokumenta v obliki LLnnnn\r\nPrazno polje: ni omejitve navzdol";
const char* const kHintNumberTo =
    "Številka dokumenta v obliki LLnnnn\r\nPrazno polje: ni omejitve navzgor";
// Used for both ends of the DUR range.
const char* const kHintDur =
    "V primeru, da datum DUR na izdanem računu ni vnesen,\rprogram za datum DUR privzame datum "
    "dokumenta";

// The label is created in the field's parent, so the field must already have one. The buddy link
// lets the label's mnemonic focus the field, and the same text becomes the field's accessible
// name.
QLabel* labelFor(QWidget* field, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), field->parentWidget());
    label->setBuddy(field);
    field->setAccessibleName(QString::fromUtf8(text));
    return label;
}

// Lays out one row as: from-label, from-field, to-label, to-field in columns 0 to 3.
void addPair(QGridLayout* grid, int row, QLabel* fromLabel, QWidget* from, QLabel* toLabel,
             QWidget* to) {
    grid->addWidget(fromLabel, row, 0);
    grid->addWidget(from, row, 1);
    grid->addWidget(toLabel, row, 2);
    grid->addWidget(to, row, 3);
}

}  // namespace

// One row of a panel: the two date fields of one range, their labels and hints.
struct Tfdodatno::RangeRow {
    const char* fromName;
    const char* fromLabel;
    const char* toName;
    const char* toLabel;
    // Points into the SelectionWindow; accept writes the edited dates through it.
    DateRange* range;
    // These defaults apply unless a row gives its own hints, as the DUR row does.
    const char* fromHint = kHintFrom;
    const char* toHint = kHintTo;
};

Tfdodatno::Tfdodatno(SelectionWindow& window, QWidget* parent) : QDialog(parent), window_(window) {
    setWindowTitle(QString::fromStdString(window.caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lastTransferredPanel());
    // The document-date panel has no visibility flag and is always shown.
    layout->addWidget(rangePanel("documentPanel", {{"od_datu", "Od datuma dokumenta", "do_datu",
                                                    "Do datuma dokumenta", &window.document}}));
    QWidget* receipt = rangePanel("receiptPanel", {{"od_datp", "Od datuma prejema", "do_datp",
                                                    "Do datuma prejema", &window.receipt}});
    QWidget* posting = rangePanel(
        "postingPanel",
        {{"od_datk", "Od datuma knjiženja", "do_datk", "Do datuma knjiženja", &window.posting},
         {"od_ddv", "Od datuma DDV", "do_ddv", "Do datuma DDV", &window.vat}});
    QWidget* numbers = numberPanel();
    QWidget* dur = rangePanel("durPanel", {{"od_DUR", "Od datuma DUR", "do_DUR", "Do datuma DUR",
                                            &window.dur, kHintDur, kHintDur}});
    // Panels are added in a fixed order, including those that are hidden afterwards.
    for (QWidget* panel : {receipt, posting, numbers, dur})
        layout->addWidget(panel);
    receipt->setVisible(window.receiptPanel);
    posting->setVisible(window.postingPanel);
    dur->setVisible(window.durPanel);
    layout->addStretch();
    layout->addWidget(buttonRow());
    TPovecavaOkna::DodajPovecavo(this);
}

QWidget* Tfdodatno::lastTransferredPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Shown read-only and never written back by accept.
    auto* number = new QLineEdit(QString::fromStdString(window_.lastNumber), panel);
    number->setObjectName(QStringLiteral("z_stev"));
    auto* date = new QLineEdit(QString::fromStdString(window_.lastDate.toString()), panel);
    date->setObjectName(QStringLiteral("z_datu"));
    for (QLineEdit* field : {number, date})
        field->setReadOnly(true);
    addPair(grid, 0, labelFor(number, "Zadnji preneseni dokument"), number,
            labelFor(date, "Datum dokumenta"), date);
    return panel;
}

QWidget* Tfdodatno::rangePanel(const char* name, const std::vector<RangeRow>& rows) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int line = 0;
    for (const RangeRow& row : rows) {
        auto* from = new DateField(panel);
        auto* to = new DateField(panel);
        from->setObjectName(QString::fromLatin1(row.fromName));
        to->setObjectName(QString::fromLatin1(row.toName));
        from->setToolTip(toDisplayText(row.fromHint));
        to->setToolTip(toDisplayText(row.toHint));
        // Each field starts from the range's current value, so cancelling leaves the structure as
        // it was.
        from->setDate(row.range->from);
        to->setDate(row.range->to);
        addPair(grid, line++, labelFor(from, row.fromLabel), from, labelFor(to, row.toLabel), to);
        // Keeps a raw pointer into window_, which is one reason the SelectionWindow must outlive
        // the dialog.
        ranges_.push_back({from, to, row.range});
    }
    return panel;
}

QWidget* Tfdodatno::numberPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("numberPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    fromNumber_ = new QLineEdit(QString::fromStdString(window_.fromNumber), panel);
    toNumber_ = new QLineEdit(QString::fromStdString(window_.toNumber), panel);
    fromNumber_->setObjectName(QStringLiteral("od_stev"));
    toNumber_->setObjectName(QStringLiteral("do_stev"));
    fromNumber_->setToolTip(toDisplayText(kHintNumberFrom));
    toNumber_->setToolTip(toDisplayText(kHintNumberTo));
    for (QLineEdit* field : {fromNumber_, toNumber_})
        field->setMaxLength(6);  // "LLnnnn"
    addPair(grid, 0, labelFor(fromNumber_, "Od številke dokumenta"), fromNumber_,
            labelFor(toNumber_, "Do številke dokumenta"), toNumber_);
    return panel;
}

QWidget* Tfdodatno::buttonRow() {
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* clear = new QPushButton(QStringLiteral("Briši vse datume"), row);
    clear->setObjectName(QStringLiteral("BrisiDatume"));
    connect(clear, &QPushButton::clicked, this, &Tfdodatno::brisiVseDatume);
    auto* client = new QPushButton(QStringLiteral("Podatki stranke"), row);
    client->setObjectName(QStringLiteral("PodatkiStranke"));
    // Shown only when the flag is set and clientDocuments holds something to call;
    // showClientDocuments relies on that.
    client->setVisible(window_.clientDocumentsButton && window_.clientDocuments);
    connect(client, &QPushButton::clicked, this, &Tfdodatno::showClientDocuments);
    buttons->addWidget(clear);
    buttons->addWidget(client);
    addConfirmButtons(this, buttons);
    return row;
}

// Empties both number fields as well as the date fields; the structure changes only if accept
// follows.
void Tfdodatno::brisiVseDatume() {
    for (const RangeFields& r : ranges_) {
        r.from->clear();
        r.to->clear();
    }
    fromNumber_->clear();
    toNumber_->clear();
}

void Tfdodatno::accept() {
    // Nothing is written before validation passes, so a refused "V redu" leaves the
    // SelectionWindow untouched.
    if (!datesAreValid(this))
        return;
    for (const RangeFields& r : ranges_)
        *r.range = DateRange{*r.from->date(), *r.to->date()};
    // Numbers are trimmed, so " AB1234 " is stored as "AB1234".
    window_.fromNumber = fromNumber_->text().trimmed().toStdString();
    window_.toNumber = toNumber_->text().trimmed().toStdString();
    QDialog::accept();
}

void Tfdodatno::showClientDocuments() {
    ClientDocumentList documents;
    try {
        // The documents are fetched only when the button is pressed, not when the dialog opens.
        documents = window_.clientDocuments();
    } catch (const std::exception& e) {
        // The client's table could not be read: this button's action ends, the window stays.
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    ClientDocumentsWindow list(documents, this);
    list.exec();
}

}  // namespace kvo::gui
