/*
 * Edits a conversion table of code pairs, with one tab per kind in kConversionTabs. The tab bar
 * sets the editor's kind. reload copies the editor's rows into rows_ and the grid, and the two
 * line edits show the current pair. mode_ records whether the fields hold the stored pair
 * (Browse), changed codes for it (Edit) or a new pair (Insert); updateButtons enables add, save
 * and delete from it. Each write runs inside guarded, which reports an exception and reloads.
 * loading_ keeps the grid's own signals from acting while the grid is refilled.
 */
#include "gui/conversion_editor_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "gui/dialog_parts.h"
#include "gui/gui_session.h"
#include "gui/partner_search_window.h"
#include "gui/povecava_okna.h"
#include "gui/qt_ui.h"
#include "kvo/export/conversion_export.h"

namespace kvo::gui {

namespace {

// The length is passed explicitly, so the string_view need not end in a null.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* button(QWidget* parent, const QString& text, const char* name,
                    const QString& hint = {}) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so focusing one of these buttons does not make it the dialog's default.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

}  // namespace

TFKonv::TFKonv(GuiSession& session, xbase::IndexedTable* clientPartners, QWidget* parent)
    : QDialog(parent),
      openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      session_(session),
      clientPartners_(clientPartners),
      editor_(session.core.data) {
    setWindowTitle("Konverzijska tabela");
    setObjectName("TFKonv");

    tabs_ = new QTabBar(this);
    tabs_->setObjectName("tabs");
    for (const ConversionTab& tab : kConversionTabs)
        tabs_->addTab(qs(tab.caption));
    // Every tab in sight with its whole caption: the bar asks for its full width, which the
    // window's layout then keeps as its least width (also when enlarged).
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);

    grid_ = new QTableWidget(this);
    grid_->setObjectName("grid");
    grid_->setColumnCount(3);
    grid_->setHorizontalHeaderLabels({"Iz šifre", "V šifro", "Datum vnosa"});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->installEventFilter(this);

    source_ = new QLineEdit(this);
    source_->setObjectName("eIzSifre");
    dest_ = new QLineEdit(this);
    dest_->setObjectName("eVSifro");
    sourceInfo_ = new QLabel(this);
    sourceInfo_->setObjectName("lInfoIz");
    destInfo_ = new QLabel(this);
    destInfo_->setObjectName("lInfoV");
    choose_ = button(this, "?", "bIzbira", "Izbira šifre");
    add_ = button(this, "Dodaj konverzijo", "bDodaj");
    save_ = button(this, "Shrani konverzijo", "bShrani");
    delete_ = button(this, "Briši konverzijo", "bBrisi");
    export_ = button(this, "Excel", "bIzvoz", "Izvoz v Excel");

    auto* fields = new QGridLayout;
    auto* sourceLabel = new QLabel("Iz šifre stranke", this);
    sourceLabel->setBuddy(source_);
    auto* destLabel = new QLabel("V šifro servisa", this);
    destLabel->setBuddy(dest_);
    fields->addWidget(sourceLabel, 0, 0);
    fields->addWidget(source_, 0, 1);
    fields->addWidget(sourceInfo_, 1, 1);
    fields->addWidget(destLabel, 2, 0);
    fields->addWidget(dest_, 2, 1);
    fields->addWidget(choose_, 2, 2);
    fields->addWidget(destInfo_, 3, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(add_);
    actions->addWidget(save_);
    actions->addWidget(delete_);
    actions->addStretch();

    auto* navigator = new QHBoxLayout;
    const auto nav = [&](const QString& text, const char* name, const QString& hint,
                         const std::function<void()>& action) {
        QPushButton* b = button(this, text, name, hint);
        connect(b, &QPushButton::clicked, this, action);
        navigator->addWidget(b);
    };
    nav("|<", "bPrvi", "Prvi", [this] { moveTo(0); });
    // Going back from row 0 or from no row gives max(0, 1) - 1 = 0 or max(-1, 1) - 1 = 0, so it
    // stays at the first row; from row 3 it gives 2.
    nav("<", "bPrejsnji", "Prejšnji", [this] { moveTo(std::max(currentRow(), 1) - 1); });
    // From no row, -1 + 1 = 0 selects the first row. Past the last row, moveTo ignores the index.
    nav(">", "bNaslednji", "Naslednji", [this] { moveTo(currentRow() + 1); });
    nav(">|", "bZadnji", "Zadnji", [this] { moveTo(static_cast<int>(rows_.size()) - 1); });
    nav("+", "bVstavi", "Vstavi", [this] { insertRecord(); });
    nav("×", "bPrekliči", "Prekliči", [this] { cancelChanges(); });
    // Refreshing reselects the current pair by its record number. In Insert mode that number is 0,
    // so the first row is selected.
    nav("↻", "bOsvezi", "Osveži", [this] { reload(currentRecno()); });
    navigator->addStretch();
    navigator->addWidget(export_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(grid_, 1);
    layout->addLayout(fields);
    layout->addLayout(actions);
    layout->addLayout(navigator);
    resize(880, 560);

    connect(tabs_, &QTabBar::currentChanged, this, &TFKonv::tabChanged);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
    connect(grid_, &QTableWidget::itemChanged, this, &TFKonv::cellEdited);
    connect(source_, &QLineEdit::textEdited, this, &TFKonv::fieldEdited);
    connect(dest_, &QLineEdit::textEdited, this, &TFKonv::fieldEdited);
    connect(source_, &QLineEdit::textChanged, this, &TFKonv::fieldChanged);
    connect(dest_, &QLineEdit::textChanged, this, &TFKonv::fieldChanged);
    connect(add_, &QPushButton::clicked, this, &TFKonv::addPair);
    connect(save_, &QPushButton::clicked, this, &TFKonv::savePair);
    connect(delete_, &QPushButton::clicked, this, &TFKonv::deletePair);
    connect(choose_, &QPushButton::clicked, this, &TFKonv::choosePartner);
    connect(export_, &QPushButton::clicked, this, &TFKonv::exportRows);
    TPovecavaOkna::DodajPovecavo(this);
    // The tabs were added before currentChanged was connected, so the first tab is loaded by hand.
    tabChanged(0);
}

TFKonv::~TFKonv() = default;

int TFKonv::currentRow() const {
    const int row = grid_->currentRow();
    // Returns -1 both for no current cell and for an index beyond rows_.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

std::uint32_t TFKonv::currentRecno() const {
    const int row = currentRow();
    // Returns 0 when there is no row or when a new pair is being typed. The callers treat 0 as "no
    // stored pair to save, delete or change".
    return row < 0 || mode_ == Mode::Insert ? 0 : rows_[static_cast<std::size_t>(row)].recno;
}

void TFKonv::tabChanged(int index) {
    // The chooser button and the info lines (see updateInfoLines) belong to the first tab only.
    editor_.showKind(kConversionTabs[static_cast<std::size_t>(index)].kind);
    choose_->setVisible(index == 0);
    reload(0);
    sourceInfo_->clear();
    destInfo_->clear();
}

// select is a record number. If no row has it (0, or a deleted record), row 0 is selected; an
// empty list selects nothing. loading_ is set while setItem and setCurrentCell fire itemChanged
// and currentCellChanged, so cellEdited and rowChanged do nothing. Afterwards mode_ is Browse and
// the fields show the selected pair.
void TFKonv::reload(std::uint32_t select) {
    rows_ = editor_.rows();
    loading_ = true;
    grid_->setRowCount(static_cast<int>(rows_.size()));
    int selected = rows_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ConversionRow& r = rows_[i];
        const int row = static_cast<int>(i);
        grid_->setItem(row, 0, new QTableWidgetItem(qs(r.source)));
        grid_->setItem(row, 1, new QTableWidgetItem(qs(r.dest)));
        auto* date = new QTableWidgetItem(qs(r.date.toString()));
        date->setFlags(date->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(row, 2, date);
        if (r.recno == select)
            selected = row;
    }
    // A row of -1 clears the current cell.
    grid_->setCurrentCell(selected, 0);
    loading_ = false;
    mode_ = Mode::Browse;
    showRecord();
}

bool TFKonv::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Del deletes the current pair in the grid, after the same question as the button.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            if (delete_->isEnabled())
                deletePair();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFKonv::cellEdited(QTableWidgetItem* item) {
    if (loading_ || item == nullptr)
        return;
    // The edited item's row indexes rows_ directly, because reload fills rows_ and the grid
    // together.
    const std::uint32_t recno = rows_[static_cast<std::size_t>(item->row())].recno;
    const QString source = grid_->item(item->row(), 0)->text();
    const QString dest = grid_->item(item->row(), 1)->text();
    // The grid is rebuilt after the write, so not while it is still handing over the edit.
    QMetaObject::invokeMethod(
        this,
        [this, recno, source, dest] {
            if (source.isEmpty() || dest.isEmpty()) {
                // A pair needs both codes: the cell gets its stored text back.
                reload(recno);
                return;
            }
            // The codes are captured by reference here because guarded calls the action at once,
            // while the outer lambda still holds them.
            guarded([this, recno, &source, &dest] {
                editor_.save(recno, source.toStdString(), dest.toStdString());
                reload(recno);
            });
        },
        Qt::QueuedConnection);
}

void TFKonv::rowChanged() {
    if (loading_)
        return;
    // Leaving a pair drops what was typed into it and not added or saved.
    mode_ = Mode::Browse;
    showRecord();
}

void TFKonv::showRecord() {
    const int row = currentRow();
    source_->setText(row < 0 ? QString() : qs(rows_[static_cast<std::size_t>(row)].source));
    dest_->setText(row < 0 ? QString() : qs(rows_[static_cast<std::size_t>(row)].dest));
    updateButtons();
}

void TFKonv::fieldEdited() {
    // Typing changes the current pair; with no pair at all it starts a new one.
    if (mode_ == Mode::Browse)
        mode_ = currentRow() < 0 ? Mode::Insert : Mode::Edit;
    updateButtons();
}

void TFKonv::fieldChanged() {
    updateButtons();
    updateInfoLines();
}

void TFKonv::updateButtons() {
    // Add needs Insert mode and save needs Edit mode; both need both codes filled. Delete needs a
    // current row and is off while a new pair is being typed.
    const bool filled = !source_->text().isEmpty() && !dest_->text().isEmpty();
    add_->setEnabled(mode_ == Mode::Insert && filled);
    save_->setEnabled(mode_ == Mode::Edit && filled);
    delete_->setEnabled(mode_ != Mode::Insert && currentRow() >= 0);
}

void TFKonv::updateInfoLines() {
    if (tabs_->currentIndex() != 0)
        return;
    // partnerInfoLine gets a null table when the service's POPA is not open.
    xbase::IndexedTable* popa = session_.core.data.isOpen(BookTable::Popa)
                                    ? &session_.core.data.table(BookTable::Popa)
                                    : nullptr;
    try {
        sourceInfo_->setText(
            toDisplayText(partnerInfoLine(clientPartners_, source_->text().toStdString())));
        destInfo_->setText(toDisplayText(partnerInfoLine(popa, dest_->text().toStdString())));
    } catch (const std::exception&) {
        // A list that cannot be read describes nothing.
        sourceInfo_->clear();
        destInfo_->clear();
    }
}

void TFKonv::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // After the message, the grid is reloaded on the same record. That drops typed text and
        // returns to Browse.
        QMessageBox::critical(this, windowTitle(), toDisplayText(e.what()));
        try {
            reload(currentRecno());
        } catch (const std::exception&) {
            // The grid keeps what it showed; the next action reports the table's state again.
        }
    }
}

void TFKonv::addPair() {
    if (mode_ != Mode::Insert || source_->text().isEmpty() || dest_->text().isEmpty())
        return;
    guarded([this] {
        // add returns the new record's number, which reload then selects.
        const std::uint32_t recno =
            editor_.add(source_->text().toStdString(), dest_->text().toStdString());
        reload(recno);
        // The new pair stays open for changes.
        mode_ = Mode::Edit;
        updateButtons();
    });
}

void TFKonv::savePair() {
    const std::uint32_t recno = currentRecno();
    if (mode_ != Mode::Edit || recno == 0 || source_->text().isEmpty() || dest_->text().isEmpty())
        return;
    guarded([this, recno] {
        editor_.save(recno, source_->text().toStdString(), dest_->text().toStdString());
        reload(recno);
    });
}

void TFKonv::deletePair() {
    const std::uint32_t recno = currentRecno();
    if (recno == 0)
        return;
    // Nothing is written unless the user confirms the deletion.
    if (!confirmDeleteRecord(this, windowTitle()))
        return;
    guarded([this, recno] {
        // remove returns the record to select next, or 0. With 0, reload falls back to the first
        // row and mode_ stays Browse. With a next record, mode_ becomes Edit, so Save is enabled
        // for that pair at once.
        const std::uint32_t next = editor_.remove(recno);
        reload(next);
        if (next != 0) {
            mode_ = Mode::Edit;
            updateButtons();
        }
    });
}

void TFKonv::choosePartner() {
    if (!session_.core.data.isOpen(BookTable::Popa)) {
        QMessageBox::information(this, windowTitle(), "Najprej preberi podatke!");
        return;
    }
    std::string code;
    {
        TfIsciPopa search(session_.core.data.table(BookTable::Popa), this);
        search.presetSearch(dest_->text());
        // A cancelled search, or one that returns no code, changes nothing.
        if (search.exec() != QDialog::Accepted || search.cPOPACTRL.empty())
            return;
        code = search.cPOPACTRL;
    }
    const std::uint32_t recno = currentRecno();
    if (recno == 0) {
        // A pair not yet added gets the code in its field; "Dodaj konverzijo" writes it.
        if (mode_ == Mode::Browse)
            mode_ = Mode::Insert;
        dest_->setText(qs(code));
        updateButtons();
        return;
    }
    guarded([this, recno, &code] {
        // In Edit mode the typed source code is saved together with the chosen code. Otherwise
        // only the destination changes and the stored source stays.
        if (mode_ == Mode::Edit)
            editor_.save(recno, source_->text().toStdString(), code);
        else
            editor_.setDestination(recno, code);
        reload(recno);
    });
}

void TFKonv::exportRows() {
    // Uses the environment's tempDir, or the system's temp folder when tempDir is empty.
    std::filesystem::path folder = session_.core.env.tempDir;
    if (folder.empty())
        folder = QDir::tempPath().toStdString();
    const std::filesystem::path file = conversionExportPath(folder);
    guarded([this, &file] {
        // The workbook gets the current tab's caption and the rows as last loaded; codes typed
        // into the fields are not included.
        writeConversionWorkbook(
            file,
            std::string(kConversionTabs[static_cast<std::size_t>(tabs_->currentIndex())].caption),
            rows_);
        openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    });
}

void TFKonv::moveTo(int row) {
    // Rows out of range are ignored, for example "next" past the last row or any move in an empty
    // list.
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    grid_->setCurrentCell(row, 0);
    // The same row again still drops what was typed.
    rowChanged();
}

void TFKonv::insertRecord() {
    mode_ = Mode::Insert;
    // The current cell stays where it was, but currentRecno reports 0 because mode_ is Insert.
    // loading_ stops any grid signal during clearSelection from resetting the mode.
    loading_ = true;
    grid_->clearSelection();
    loading_ = false;
    source_->clear();
    dest_->clear();
    updateButtons();
    source_->setFocus();
}

void TFKonv::cancelChanges() {
    // Goes back to Browse and shows the stored codes of the current row again, or empty fields
    // when there is no row.
    mode_ = Mode::Browse;
    showRecord();
}

}  // namespace kvo::gui
