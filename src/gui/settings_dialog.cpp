/*
 * Builds and runs the settings dialog TFNast. The constructor builds eleven pages, wraps each in a
 * scroll area and adds a tree node with the caption at the same index, so tree row i always shows
 * stack page i. The page builders fill binding lists that tie each control to a settings key.
 * showValues copies the loaded CompanySettings into the controls through those lists, and collect
 * copies the controls back into a copy. accept posts open grid rows, collects, and hands the copy
 * to confirmSettings; reject only posts the grids.
 */
#include "gui/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "gui/gui_session.h"
#include "gui/import_windows.h"
#include "gui/mem_table_model.h"
#include "gui/open_editor.h"
#include "gui/povecava_okna.h"
#include "gui/qt_ui.h"
#include "gui/settings_dialog_parts.h"
#include "gui/vat_tariff_dialog.h"
#include "kvo/import/settings_lookups.h"
#include "kvo/import/transaction_types.h"
#include "kvo/store/settings_dialog.h"

namespace kvo::gui {

using namespace settings_parts;

const std::vector<QString>& TFNast::pageCaptions() {
    // The order must match the builders in the constructor, because one index picks both the page
    // and its caption.
    static const std::vector<QString> captions = {
        QStringLiteral("Prenos podatkov"),
        QStringLiteral("Datoteke"),
        QStringLiteral("DDV"),
        QStringLiteral("Izdani računi"),
        QStringLiteral("Prejeti računi"),
        QStringLiteral("Predračuni"),
        QStringLiteral("Dobavnice"),
        QStringLiteral("Potni nalogi"),
        QStringLiteral("Žiro računi"),
        QStringLiteral("Vrste prometov"),
        QStringLiteral("Vrste dokumentov"),
    };
    return captions;
}

TFNast::TFNast(GuiSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FNast");
    setWindowTitle(QStringLiteral("Nastavitve"));
    resize(1200, 648);

    tree_ = new QTreeWidget;
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setStyleSheet("QTreeView::item { height: 28px; }");
    tree_->setFixedWidth(200);
    pages_ = new QStackedWidget;
    pages_->setObjectName("PageControl1");

    const std::vector<QWidget*> built = {
        buildTransferPage(),
        buildFilesPage(),
        buildVatPage(),
        buildIssuedPage(),
        buildReceivedPage(),
        buildSimpleKindPage("pr", "RB_PRED", "D_PRED", "S_PRED", "pr_ask", false),
        buildSimpleKindPage("do", "RB_DOBA", "D_DOBA", "S_DOBA", "do_ask", true),
        buildTravelOrdersPage(),
        buildStatementsPage(),
        buildTransactionTypesPage(),
        buildDocumentTypesPage(),
    };
    // Horizontal scrolling is off, so each page's width follows the dialog.
    for (std::size_t i = 0; i < built.size(); ++i) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(built[i]);
        pages_->addWidget(scroll);
        new QTreeWidgetItem(tree_, QStringList{pageCaptions()[i]});
    }
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showPage(tree_->indexOfTopLevelItem(item)); });

    auto* ok = new QPushButton(QStringLiteral("&V redu"));
    ok->setObjectName("Button1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Preklic"));
    cancel->setObjectName("Button2");
    connect(ok, &QPushButton::clicked, this, &TFNast::accept);
    connect(cancel, &QPushButton::clicked, this, &TFNast::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(pages_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    TPovecavaOkna::DodajPovecavo(this);

    // The loaded settings take what the file holds now, with the dialog's defaults, even when
    // the dialog is cancelled later.
    CompanySettings& loaded = session_.core.company.settings;
    reopenSettings(loaded, IniFile(companyFilePath(session_)));
    // Runs after reopenSettings, so the controls show what the file holds now.
    showValues();
    // Selecting the first node calls showPage(0) through the connection above.
    tree_->setCurrentItem(tree_->topLevelItem(0));
}

int TFNast::pageCount() const {
    return pages_->count();
}

void TFNast::showPage(int index) {
    if (index < 0 || index >= pages_->count())
        return;
    pages_->setCurrentIndex(index);
    // Syncs the tree when called directly. The check also ends the loop: setCurrentItem re-enters
    // showPage, which then finds the indices equal.
    if (tree_->indexOfTopLevelItem(tree_->currentItem()) != index)
        tree_->setCurrentItem(tree_->topLevelItem(index));
}

void TFNast::showValues() {
    const CompanySettings& v = session_.core.company.settings;
    for (const CheckBinding& c : checks_)
        c.box->setChecked(v.flag(c.key));
    for (const TextBinding& t : texts_)
        t.edit->setText(q(v.text(t.key)));
    for (const TextBinding& d : dates_)
        d.edit->setText(q(v.date(d.key).toString()));
    for (const ModeBinding& m : modes_) {
        const int mode = v.integer(m.key);
        for (std::size_t i = 0; i < m.buttons.size(); ++i)
            m.buttons[i]->setChecked(static_cast<int>(i) == mode);
        // For example, with three buttons a stored 5 or -1 checks none in the loop and then the
        // third; collect reads that back as 2.
        if (mode < 0 || mode >= static_cast<int>(m.buttons.size()))
            m.buttons.back()->setChecked(true);  // any other value reads as the last mode
    }
    year_->setEditText(QString::number(v.integer("PoslovnoLeto")));
    for (int i = 0; i < files_->count(); ++i) {
        // Row i of files_ corresponds to fileKinds()[i], whose second member is the settings key.
        files_->item(i)->setCheckState(v.flag(fileKinds()[i].second) ? Qt::Checked : Qt::Unchecked);
    }
    // Ask boxes are always checked and disabled whatever the settings hold, and collect does not
    // read them.
    for (QCheckBox* ask : askBoxes_) {
        ask->setChecked(true);
        ask->setEnabled(false);
    }
    for (const Chooser& c : choosers_) {
        const QString code = q(v.transactionType(c.key));
        int found = c.combo->findData(code);
        // A stored code with trailing spaces still finds an item whose data is the trimmed code.
        if (found < 0)
            found = c.combo->findData(code.trimmed());
        // An unknown code is added as its own item, so it is kept, not lost, when the dialog is
        // saved.
        if (found < 0) {
            c.combo->addItem(code, code);
            found = c.combo->count() - 1;
        }
        c.combo->setCurrentIndex(found);
        chooserChanged(c);
    }
    // The panel's visibility follows the nivp_ box's state at the moment the values are shown.
    choosersPanel_->setVisible(nivp_->isChecked());
}

void TFNast::chooserChanged(const Chooser& chooser) {
    const std::string code = s(chooser.combo->currentData().toString());
    std::string description;
    // Codes comparing at or below two spaces, such as an empty code, skip the lookup and leave the
    // label empty.
    if (code > "  ") {
        const xbase::MemTable& types = session_.core.company.transactionTypes;
        const std::size_t ctrl = types.column("vrprctrl");
        // Linear scan; the first row whose vrprctrl equals the code supplies the description, and
        // no match leaves it empty.
        for (const auto id : types.rows()) {
            if (types.text(id, ctrl) == code) {
                description = types.text(id, types.column("vrpropis"));
                break;
            }
        }
    }
    chooser.label->setText(q(description));
}

bool TFNast::collect(CompanySettings& values, QString& problem) const {
    // Writes into `values` as it goes, so a bad date returns false with part of the copy already
    // changed; accept discards that copy.
    for (const CheckBinding& c : checks_)
        values.set(c.key, c.box->isChecked());
    for (const TextBinding& t : texts_)
        values.set(t.key, s(t.edit->text()));
    for (const TextBinding& d : dates_) {
        const auto date = xbase::Date::parse(s(d.edit->text()));
        if (!date) {
            problem = QStringLiteral("Datum \"%1\" ni pravilen (dd.mm.llll).").arg(d.edit->text());
            return false;
        }
        values.set(d.key, *date);
    }
    for (const ModeBinding& m : modes_) {
        // With no button checked the last mode is stored, matching how showValues reads an
        // out-of-range value.
        int mode = static_cast<int>(m.buttons.size()) - 1;  // none checked: the last mode
        for (std::size_t i = 0; i < m.buttons.size(); ++i) {
            if (m.buttons[i]->isChecked()) {
                mode = static_cast<int>(i);
                break;
            }
        }
        values.set(m.key, mode);
    }
    for (int i = 0; i < files_->count(); ++i)
        values.set(fileKinds()[i].second, files_->item(i)->checkState() == Qt::Checked);
    for (const Chooser& c : choosers_)
        values.setTransactionType(c.key, s(c.combo->currentData().toString()));
    return true;
}

void TFNast::showMessage(const QString& text) {
    QtUi ui(this);
    ui.message("", s(text), MessageKind::Plain);
}

void TFNast::postGrid(QTableView* view, MemTableModel* model) {
    // The open editor's text must reach the model before the post, or the last typed value would
    // be lost.
    commitOpenEditor(view);
    model->post();
}

void TFNast::postGrids() {
    for (const Grid& grid : grids_)
        postGrid(grid.view, grid.model);
}

void TFNast::reject() {
    postGrids();
    QDialog::reject();
}

void TFNast::accept() {
    postGrids();
    // The copy starts from the loaded settings, so keys no control edits keep their values.
    CompanySettings values = session_.core.company.settings;
    QString problem;
    if (!collect(values, problem)) {
        showMessage(problem);
        return;
    }
    try {
        IniFile file(companyFilePath(session_));
        // The year travels as raw text beside the values. A returned refusal keeps the dialog open
        // with focus on the year.
        const auto refused =
            confirmSettings(std::move(values), s(year_->currentText()),
                            {session_.core.company.settings, file, session_.core.data.conversion(),
                             session_.core.data.caches()});
        if (refused) {
            showMessage(q(*refused));
            year_->setFocus();
            return;
        }
    } catch (const std::exception& e) {
        // Any failure while storing keeps the dialog open.
        showMessage(QString::fromUtf8(e.what()));
        return;
    }
    QDialog::accept();
}

// `n` selects one row of fields named by suffix; for n = 2 these are diz2, dvv2, dm2, dmt2 and
// dmp2. The method returns without a message when tariffs are unavailable, the client tariff is
// not found or the choice is cancelled.
void TFNast::vatChoice(int n) {
    DataModule& data = session_.core.data;
    if (!tariffChoiceAvailable(data, session_.core.sources))
        return;
    const std::string i = std::to_string(n);
    auto edit = [this](const std::string& name) { return findChild<QLineEdit*>(q(name)); };
    const auto client = clientTariff(*session_.core.sources, s(edit("diz" + i)->text()));
    if (!client)
        return;
    const auto chosen =
        chooseVatTariff(this, *client, serviceTariffs(data), s(edit("dvv" + i)->text()));
    if (!chosen)
        return;
    edit("dvv" + i)->setText(q(chosen->tariff.code));
    edit("dm" + i)->setText(q(chosen->services));
    edit("dmt" + i)->setText(q(chosen->goods));
    edit("dmp" + i)->setText(q(chosen->products));
}

void TFNast::completeConversion() {
    DataModule& data = session_.core.data;
    SourceTables* source = session_.core.sources;
    if (!transactionTypesAvailable(data, source)) {
        showMessage(QStringLiteral("Preberi najprej strankine podatke!"));
        return;
    }
    try {
        // Each kind comes from its Pers table when that table is open, otherwise from the company
        // or run data.
        const std::string serviceKind = data.isOpen(BookTable::Pers)
                                            ? companyKindOf(data.table(BookTable::Pers))
                                            : session_.core.company.typeCode;
        const std::string clientKind = source->isOpen(SourceTable::Pers)
                                           ? companyKindOf(source->table(SourceTable::Pers))
                                           : session_.core.run.persfozn;
        // The grid is posted first, so rows being edited are in the table before completion rows
        // are computed.
        postGrid(vproView_, vproModel_);
        std::vector<TransactionTypeRow> rows =
            conversionCompletionRows(data, *source, data.caches(), serviceKind, clientKind);
        // Rows are stored only when the window is confirmed and the conversion table is still
        // open.
        if (editTransactionTypesWindow(this, session_, rows) && data.conversion().isOpen())
            storeTransactionTypes(data, rows);
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()));
    }
    // Reloads even after an exception, so the grid shows what the table now holds.
    vproModel_->reload();
}

}  // namespace kvo::gui
