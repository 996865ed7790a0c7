// The pages of the settings dialog: one builder per node of the tree, each making its controls
// with their object names and binding them to the settings they edit.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "gui/dialog_parts.h"
#include "gui/mem_table_model.h"
#include "gui/open_editor.h"
#include "gui/settings_dialog.h"
#include "gui/settings_dialog_parts.h"

namespace kvo::gui {

using namespace settings_parts;

// Each check is recorded in checks_ with its settings key, so it is bound even when no layout is
// given. A null layout lets the caller place the box itself, as the "VsiIstiCtrl" line does. The
// box is returned so callers can chain calls; a chained setToolTip replaces the tooltip set here.
QCheckBox* TFNast::addCheck(QVBoxLayout* layout, const char* name, const QString& text,
                            const std::string& key) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    box->setToolTip(text);
    if (layout)
        layout->addWidget(box);
    checks_.push_back({box, key});
    return box;
}

// The edit is bound to its key through texts_ but is placed by the caller. A positive maxLength
// also narrows the edit to 80 px; zero or less leaves both length and width unlimited.
QLineEdit* TFNast::addEdit(const char* name, const std::string& key, int maxLength) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        edit->setMaximumWidth(80);
    }
    texts_.push_back({edit, key});
    return edit;
}

// Date edits go to dates_, not texts_, so they are kept apart from plain text fields.
QLineEdit* TFNast::addDate(const char* name, const std::string& key) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText("dd.mm.llll");
    edit->setMaximumWidth(110);
    dates_.push_back({edit, key});
    return edit;
}

// The fields in rows are already made, and bound through addDate or addEdit, before this runs,
// because they are arguments of the call. The buttons go into a grid, one row each, and the ask
// check sits to the right, aligned to the top. Each call adds one entry to modes_ and one to
// askBoxes_.
void TFNast::addModeChoice(QVBoxLayout* layout, const char* modeKey,
                           const std::vector<ModeRow>& rows, const char* askName) {
    auto* line = new QHBoxLayout;
    auto* grid = new QGridLayout;
    // Filled in the loop below and moved into modes_ only once every button is in it.
    ModeBinding binding{modeKey, {}};
    // The buttons of one kind exclude each other, whatever else shares their page.
    auto* exclusive = new QButtonGroup(this);
    // Mode values run 0, 1, ... in the order the rows are given; each row's field stands on
    // its button's line.
    for (const ModeRow& row : rows) {
        auto* radio = new QRadioButton(row.text);
        radio->setObjectName(row.name);
        exclusive->addButton(radio);
        // The button's index is both its grid row and its mode value: the third row gets 2.
        const int at = static_cast<int>(binding.buttons.size());
        grid->addWidget(radio, at, 0);
        if (row.field)
            grid->addWidget(row.field, at, 1);
        binding.buttons.push_back(radio);
    }
    modes_.push_back(std::move(binding));
    line->addLayout(grid);
    auto* ask = new QCheckBox(kAskText);
    ask->setObjectName(askName);
    askBoxes_.push_back(ask);
    line->addSpacing(24);
    line->addWidget(ask, 0, Qt::AlignTop);
    line->addStretch();
    layout->addLayout(line);
}

QWidget* TFNast::buildTransferPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    // folder_ stays a member and is handed to the browse button so that button can reach the path
    // edit.
    folder_ = addEdit("n_poda", "izvor");
    folder_->setMinimumWidth(360);
    auto* browse = folderBrowseButton(this, folder_);
    row(layout, QStringLiteral("Mapa s podatki"), folder_, browse);
    row(layout, QStringLiteral("Ime ZIP datoteke s podatki"), addEdit("n_imezipa", "imezipa"));
    year_ = new QComboBox;
    year_->setObjectName("n_leto");
    // Editable, so a year missing from the list can be typed in.
    year_->setEditable(true);
    for (const char* y : {"2004", "2005", "2006", "2007", "2008", "2009", "2010", "0"})
        year_->addItem(y);
    row(layout, QStringLiteral("Poslovno leto"), year_);
    // The date is made and bound like any other field, but each widget of its row, caption
    // included, is hidden below. The loop checks widget() because the trailing stretch item has
    // none.
    QLineEdit* start = addDate("n_datum", "DatumZacetka");
    auto* startLine = row(layout, QStringLiteral("Datum začetka prenosa v letu"), start);
    for (int i = 0; i < startLine->count(); ++i) {
        if (QWidget* w = startLine->itemAt(i)->widget())
            w->setVisible(false);
    }
    // PSIF accepts at most 4 characters; MSIF has no limit.
    row(layout, QStringLiteral("Šablona šifre posl.part. (PSIF)"), addEdit("ePSIF", "PSIF", 4));
    row(layout, QStringLiteral("Šablona šifre mat. (MSIF)"), addEdit("EMSIF", "MSIF"));
    addCheck(layout, "uporabitireno",
             QStringLiteral("Uporabi TIRENO pri  dodajanju poslovnega partnerja"), "tirena");
    addCheck(layout, "kratkinaziv",
             QStringLiteral("Kratki naziv določi iz podatkov v izvornem dokumentu oziroma iz "
                            "naziva stranke v Tireni"),
             "krna");
    addCheck(layout, "AskPopa", QStringLiteral("Vprašaj pred dodelitvijo nove šifre v POPA"),
             "AskPopa");
    addCheck(layout, "ShF2", QStringLiteral("Vrivanje šifer (ShF2)"), "ShF2");
    // The check and its code share one line, so addCheck gets no layout and the box is placed
    // here.
    auto* same = new QHBoxLayout;
    same->addWidget(addCheck(nullptr, "VsiIstiCtrl",
                             QStringLiteral("vse stranke brez DŠ imajo isto šifro"), "l_istictrl"));
    same->addWidget(addEdit("IstiCtrl", "c_istictrl", 4));
    same->addStretch();
    layout->addLayout(same);
    addCheck(layout, "IDPOPA",
             QStringLiteral("Pri konverziji šifre poslovnega partnerja upoštevaj identifikator "
                            "prenosa v nastavitvah"),
             "IDPOPA");
    addCheck(layout, "IsciPoKRNZ",
             QStringLiteral("če stranka nima davčne številke, poišči šifro stranke po kratkem "
                            "nazivu "),
             "ISCIPOKRNZ");
    addCheck(layout, "IgnoreDS",
             QStringLiteral("ne uvozi dokumentov, ki so izdani za naslednje davčne številke"),
             "l_IgnoreDS");
    // No length limit and full width: it holds a list, as the tooltip's comma-separated example
    // shows.
    QLineEdit* taxNumbers = addEdit("IgnoreDsDs", "c_ignoreDS");
    taxNumbers->setToolTip(QStringLiteral("npr. 12345678,23456789"));
    layout->addWidget(taxNumbers);
    return page;
}

// One checkable item per fileKinds entry, in the same order, so row i of the list stands for entry
// i and its key. Every item starts unchecked.
QWidget* TFNast::buildFilesPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    files_ = new QListWidget;
    files_->setObjectName("n_dato");
    for (const auto& [caption, key] : fileKinds()) {
        auto* item = new QListWidgetItem(caption, files_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    files_->setMaximumWidth(360);
    files_->setMinimumHeight(220);
    layout->addWidget(files_);
    layout->addWidget(
        label(QStringLiteral("Program avtomatsko prenese nove šifre poslovnih "
                             "partnerjev, nove vrste dokumentov in nove vrste "
                             "prometov.")));
    return page;
}

// A 9 by 5 grid of edits under a header row, so entry n sits on grid row n+1. For n=3 the names
// are diz3, dvv3, dm3, dmt3, dmp3 and the keys are DDVIZ3 to DDVMP3. Column 5 holds a "..." button
// that calls vatChoice(n).
QWidget* TFNast::buildVatPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* grid = new QGridLayout;
    const char* headers[] = {"iz", "v", "stor.", "trgo.", "proiz."};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(label(headers[c]), 0, c);
    for (int n = 0; n <= 8; ++n) {
        const std::string i = std::to_string(n);
        const std::string names[] = {"diz" + i, "dvv" + i, "dm" + i, "dmt" + i, "dmp" + i};
        const std::string keys[] = {"DDVIZ" + i, "DDVVV" + i, "DDVMM" + i, "DDVMT" + i,
                                    "DDVMP" + i};
        for (int c = 0; c < 5; ++c) {
            // Only the first three columns get the 4-character limit. The width is set again on
            // the next line so the unlimited columns are also 80 px wide.
            QLineEdit* edit = addEdit(names[c].c_str(), keys[c], c < 3 ? 4 : 0);
            edit->setMaximumWidth(80);
            grid->addWidget(edit, n + 1, c);
        }
        auto* choose = new QToolButton;
        choose->setObjectName(q("SpeedButton2_" + i));
        choose->setText("...");
        // The row number is also stored as the "tag" property.
        choose->setProperty("tag", n);
        connect(choose, &QToolButton::clicked, this, [this, n] { vatChoice(n); });
        grid->addWidget(choose, n + 1, 5);
    }
    // The empty seventh column takes the spare width, so the grid stays on the left.
    grid->setColumnStretch(6, 1);
    layout->addLayout(grid);
    return page;
}

// The header holds six columns, 1 + market*3 + scope: two markets times three scopes. Each kind
// takes two grid rows: its combo on row 1+2k and a description label below it on row 2+2k.
QWidget* TFNast::buildChoosers() {
    auto* panel = new QGroupBox(QStringLiteral("Privzete vrste prometov pri računih"));
    panel->setObjectName("PanelVP");
    auto* grid = new QGridLayout(panel);
    const QString kinds[] = {QStringLiteral("Splošno"), QStringLiteral("Trg. blago"),
                             QStringLiteral("Stroritev"), QStringLiteral("Av. račun")};
    const QString scopes[] = {QStringLiteral("Vsi računi"),
                              QStringLiteral("Samo gotovinski računi"),
                              QStringLiteral("Samo dnevni iztržki (RI)")};
    const QString markets[] = {QStringLiteral("Domači trg"), QStringLiteral("Tujina")};
    for (int m = 0; m < 2; ++m) {
        for (int sc = 0; sc < 3; ++sc)
            grid->addWidget(label(markets[m] + " - " + scopes[sc]), 0, 1 + m * 3 + sc);
    }
    for (int k = 0; k < 4; ++k)
        grid->addWidget(label(kinds[k]), 1 + k * 2, 0);
    const xbase::MemTable& types = session_.core.company.transactionTypes;
    const auto& keys = CompanySettings::transactionTypeKeys();
    // Keys run kind fastest, then scope, then market.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Example: i=17 gives kind 1, scope (17/4)%3 = 1 and market 1, so its combo goes to grid
        // row 3, column 5, and its label to row 4.
        const int kind = static_cast<int>(i % 4);
        const int scope = static_cast<int>((i / 4) % 3);
        const int market = static_cast<int>(i / 12);
        auto* combo = new QComboBox;
        combo->setObjectName(q(keys[i]));
        // Every row of the transaction types table becomes one item, showing vrprmpro and carrying
        // vrprctrl as its data.
        for (const auto id : types.rows()) {
            combo->addItem(q(types.text(id, types.column("vrprmpro"))),
                           q(types.text(id, types.column("vrprctrl"))));
        }
        auto* description = new QLabel;
        description->setObjectName(q("l" + keys[i]));
        grid->addWidget(combo, 1 + kind * 2, 1 + market * 3 + scope);
        grid->addWidget(description, 2 + kind * 2, 1 + market * 3 + scope);
        choosers_.push_back({keys[i], combo, description});
    }
    // Connected only after every combo is filled, so adding items does not call chooserChanged.
    // The lambda keeps an index and looks the entry up when the signal fires, so it does not hold
    // an element of the vector directly.
    for (std::size_t i = 0; i < choosers_.size(); ++i) {
        connect(choosers_[i].combo, &QComboBox::currentIndexChanged, this,
                [this, i] { chooserChanged(choosers_[i]); });
    }
    return panel;
}

QWidget* TFNast::buildIssuedPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    // Three modes: 0 for the whole year, 1 from a date, 2 from a number.
    addModeChoice(layout, "RB_RACN",
                  {{"r_vse", QStringLiteral("Vse v poslovnem letu"), nullptr},
                   {"r_odd", QStringLiteral("Od datuma"), addDate("r_datum", "D_RACN")},
                   {"r_ods", QStringLiteral("Od številke"), addEdit("r_stevilka", "S_RACN")}},
                  "r_ask");

    // Kept in a member because its toggled signal drives whether the choosers panel is shown.
    nivp_ =
        addCheck(layout, "r_nivp",
                 QStringLiteral("iz pozicij računa ni možno določiti vrste prometov"), "RR_NIVP");
    addCheck(layout, "r_origpopa",
             QStringLiteral("pri dodajanju nove šifre poslovnega partnerja privzemi originalno "
                            "šifro stranke"),
             "RR_ORIGPOPA");
    addCheck(layout, "r_origracn",
             QStringLiteral("za kreirane račune privzemi originalno številko računa"),
             "RR_ORIGRACN");
    addCheck(layout, "r_origmate",
             QStringLiteral("privzemi originalne šifre artiklov, če obstajajo v MATE"),
             "RR_ORIGMATE");
    addCheck(layout, "cbOsvezipodatkeostranki",
             QStringLiteral("osveži podatke o stranki iz podatkov uvoza"), "OsveziPodatkeOStranki");
    addCheck(layout, "r_nebrisiplacila",
             QStringLiteral("pri vseh ostalih plačanih računih ne briši datuma plačila"),
             "RR_NEBRISIPLACILA");
    addCheck(layout, "R_DPR", QStringLiteral("prenesi status davčne potrditve gotovinskih računov"),
             "RR_DPR");
    addCheck(layout, "r_zoi", QStringLiteral("prenesi podatke, povezane z davčnim potrjevanjem"),
             "RR_ZOI");
    addCheck(layout, "r_nadr",
             QStringLiteral("za prejemnika računa privzemi nadrejenega poslovnega partnerja"),
             "RR_NADR");
    addCheck(layout, "R_STRM", QStringLiteral("prenesi podatke o stroškovnih mestih"), "RR_STRM");
    addCheck(layout, "r_goto",
             QStringLiteral("pri računih, plačanih z gotovino, ne briši datuma plačila"),
             "RR_GOTO");
    addCheck(layout, "r_neknjizeni",
             QStringLiteral("prenos dokumentov, ki so označeni, da ne gredo v knjiženje"),
             "RR_NEKNJIZENI");
    addCheck(layout, "r_DS",
             QStringLiteral("odpri novega poslovnega partnerja, če se davčni številki ne ujemata"),
             "RR_DS");
    // The chained tooltip replaces the label text that addCheck put there.
    addCheck(layout, "rd_diferenca",
             QStringLiteral("pri določitvi številke račune upoštevaj podano diferenco"),
             "R_DIFERENCA")
        ->setToolTip(kDifferenceHint);
    // Made and bound like the other checks, but never shown.
    addCheck(layout, "r_gots", QStringLiteral("prenesi podatke o negotovinskem številčenju"),
             "RR_GOTS")
        ->setVisible(false);
    QLineEdit* centre = addEdit("r_RACNSTRM", "R_RACNSTRM", 4);
    centre->setToolTip(kCostCentreHint);
    row(layout, QStringLiteral("Vsi izdani računi imajo isto stroškovno mesto"), centre);

    choosersPanel_ = buildChoosers();
    layout->addWidget(choosersPanel_);
    // The panel is shown while the check is on and hidden while it is off.
    connect(nivp_, &QCheckBox::toggled, choosersPanel_, &QWidget::setVisible);
    return page;
}

QWidget* TFNast::buildReceivedPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    // Four modes, values 0 to 3, with two different date fields.
    addModeChoice(layout, "RB_STRO",
                  {{"s_vse", QStringLiteral("Vse v poslovnem letu"), nullptr},
                   {"s_odd", QStringLiteral("Od datuma dokum."), addDate("s_datum", "D_STRO")},
                   {"s_oddp", QStringLiteral("Od datuma prejema"), addDate("s_datump", "DP_STRO")},
                   {"s_ods", QStringLiteral("Od številke"), addEdit("s_stevilka", "S_STRO")}},
                  "s_ask");

    addCheck(layout, "s_konverzija", QStringLiteral("konverzija številk računov"), "K_STRO");
    addCheck(layout, "s_goto",
             QStringLiteral("pri računih, plačanih z gotovino, ne briši datuma plačila"),
             "SS_GOTO");
    addCheck(layout, "s_nebrisiplacila",
             QStringLiteral("pri vseh ostalih plačanih računih ne briši datuma plačila"),
             "SS_NEBRISIPLACILA");
    addCheck(layout, "s_neknjizeni",
             QStringLiteral("prenos dokumentov, ki so značeni, da ne gredo v knjiženje"),
             "SS_NEKNJIZENI");
    addCheck(layout, "sd_diferenca",
             QStringLiteral("pri določitvi številke računa upoštevaj podano diferenco"),
             "S_DIFERENCA")
        ->setToolTip(kDifferenceHint);
    QLineEdit* centre = addEdit("s_STROSTRM", "S_STROSTRM", 4);
    centre->setToolTip(kCostCentreHint);
    row(layout, QStringLiteral("Vsi prejeti računi imajo isto stroškovno mesto"), centre);
    // Both limits take at most 4 characters.
    auto* range = new QGroupBox(QStringLiteral("Območje številčenja prejetih računov"));
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(label(QStringLiteral("od številke")));
    rangeLayout->addWidget(addEdit("s_ODST", "S_ODST", 4));
    rangeLayout->addWidget(label(QStringLiteral("do številke")));
    rangeLayout->addWidget(addEdit("s_DOST", "S_DOST", 4));
    rangeLayout->addStretch();
    layout->addWidget(range);
    return page;
}

// Shared by two pages; deliveryNotes picks the first caption and which difference check and range
// fields are added. The std::string locals keep the const char* names alive while addModeChoice
// and the add calls turn them into object names.
QWidget* TFNast::buildSimpleKindPage(const char* prefix, const char* modeKey, const char* dateKey,
                                     const char* numberKey, const char* askName,
                                     bool deliveryNotes) {
    const std::string p = prefix;
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    const std::string all = p + "_vse", from = p + "_odd", number = p + "_ods";
    const std::string date = p + "_datum", count = p + "_stevilka";
    addModeChoice(
        layout, modeKey,
        {{all.c_str(),
          deliveryNotes ? QStringLiteral("Vse v tekočem letu")
                        : QStringLiteral("Vse v poslovnem letu"),
          nullptr},
         {from.c_str(), QStringLiteral("Od datuma"), addDate(date.c_str(), dateKey)},
         {number.c_str(), QStringLiteral("Od številke"), addEdit(count.c_str(), numberKey)}},
        askName);

    if (deliveryNotes) {
        addCheck(layout, "dd_diferenca",
                 QStringLiteral("pri določitvi nove številke dobavnice upoštevaj podano diferenco"),
                 "D_DIFERENCA")
            ->setToolTip(kDifferenceHint);
        auto* range = new QHBoxLayout;
        range->addWidget(label(QStringLiteral("od številke")));
        // Unlike the received invoices' range, these range edits have no length limit.
        range->addWidget(addEdit("DO_ODST", "D_ODST"));
        range->addWidget(label(QStringLiteral("do številke")));
        range->addWidget(addEdit("DO_DOST", "D_DOST"));
        range->addStretch();
        layout->addLayout(range);
    } else {
        addCheck(layout, "pd_diferenca",
                 QStringLiteral("pri določitvi številke predračuna upoštevaj podano diferenco"),
                 "P_DIFERENCA")
            ->setToolTip(kDifferenceHint);
        auto* range = new QHBoxLayout;
        range->addWidget(label(QStringLiteral("od številke")));
        range->addWidget(addEdit("pr_odst", "P_ODST"));
        range->addWidget(label(QStringLiteral("do številke")));
        range->addWidget(addEdit("pr_dost", "P_DOST"));
        range->addStretch();
        layout->addLayout(range);
    }
    return page;
}

QWidget* TFNast::buildTravelOrdersPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    // Three modes, values 0 to 2.
    addModeChoice(layout, "RB_PTNL",
                  {{"p_vse", QStringLiteral("Vse v poslovnem letu"), nullptr},
                   {"p_odd", QStringLiteral("Od datuma"), addDate("p_datum", "D_PTNL")},
                   {"p_ods", QStringLiteral("Od številke"), addEdit("p_stevilka", "S_PTNL")}},
                  "p_ask");
    addCheck(layout, "pnd_diferenca",
             QStringLiteral("pri določitvi številke potnega naloga upoštevaj podano diferenco"),
             "PN_DIFERENCA")
        ->setToolTip(kDifferenceHint);
    return page;
}

QWidget* TFNast::buildStatementsPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    // Three modes, values 0 to 2; the number is the statement number.
    addModeChoice(
        layout, "RB_KNZR",
        {{"z_vse", QStringLiteral("Vse v poslovnem letu"), nullptr},
         {"z_odd", QStringLiteral("Od datuma"), addDate("z_datum", "D_KNZR")},
         {"z_ods", QStringLiteral("Od številke izpiska"), addEdit("z_stevilka", "S_KNZR")}},
        "z_ask");
    return page;
}

// The view and model are recorded in grids_. The view edits one whole row at a time. The toolbar
// buttons are named after the view's object name: for "vprokonv" the first button is
// "vprokonv_first".
QWidget* TFNast::gridWithNavigator(QTableView* view, MemTableModel* model) {
    grids_.push_back({view, model});
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    const QString base = view->objectName();
    auto button = [&](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton;
        b->setObjectName(base + "_" + name);
        b->setText(text);
        b->setToolTip(tip);
        bar->addWidget(b);
        return b;
    };
    // The open editor hands its text over before the move (its row may take another place), and
    // leaving the row in editing posts it; the post may take that row out of the grid, so the
    // target is held by its table row, not its place. `where` answers the target row from the
    // current row and the number of rows.
    auto moveTo = [view, model](auto where) {
        commitOpenEditor(view);
        const int count = model->rowCount();
        if (count == 0)
            return;
        // With no current index the move counts from row 0.
        const int now = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
        // Example: "prior" on row 0 asks for -1 and stays on 0; "next" on the last of 5 rows asks
        // for 5 and stays on 4. The earlier return for an empty grid keeps count - 1 from falling
        // below 0.
        const int r = std::clamp(where(now, count), 0, count - 1);
        const QPersistentModelIndex target = model->index(r, 0);
        // A move that stays on the row being edited does not post it.
        if (r != model->editingGridRow())
            model->post();
        if (target.isValid())
            view->setCurrentIndex(target);
    };
    connect(button("first", "|<", QStringLiteral("Prvi")), &QToolButton::clicked, this,
            [=] { moveTo([](int, int) { return 0; }); });
    connect(button("prior", "<", QStringLiteral("Prejšnji")), &QToolButton::clicked, this,
            [=] { moveTo([](int now, int) { return now - 1; }); });
    connect(button("next", ">", QStringLiteral("Naslednji")), &QToolButton::clicked, this,
            [=] { moveTo([](int now, int) { return now + 1; }); });
    connect(button("last", ">|", QStringLiteral("Zadnji")), &QToolButton::clicked, this,
            [=] { moveTo([](int, int count) { return count - 1; }); });
    // The row being typed into keeps its text and is posted before the new row comes.
    connect(button("insert", "+", QStringLiteral("Dodaj")), &QToolButton::clicked, this, [=] {
        commitOpenEditor(view);
        // insertRow returns the new row's index; the view moves there and opens the editor in its
        // first column.
        const int r = model->insertRow();
        view->setCurrentIndex(model->index(r, 0));
        view->edit(model->index(r, 0));
    });
    // Nothing happens without a current row or when the user declines the confirmation titled with
    // the dialog's title.
    connect(button("delete", "-", QStringLiteral("Briši")), &QToolButton::clicked, this, [=, this] {
        if (view->currentIndex().isValid() && confirmDeleteRecord(this, windowTitle())) {
            // What is typed into the doomed row goes with it.
            dropOpenEditor(view);
            model->removeGridRow(view->currentIndex().row());
        }
    });
    // Reopens the editor on the current cell only.
    connect(button("edit", QStringLiteral("▲"), QStringLiteral("Popravi")), &QToolButton::clicked,
            this, [=] {
                if (view->currentIndex().isValid())
                    view->edit(view->currentIndex());
            });
    connect(button("post", QStringLiteral("✓"), QStringLiteral("Shrani")), &QToolButton::clicked,
            this, [=, this] { postGrid(view, model); });
    // What the open editor holds was never handed over: it goes with the editor.
    connect(button("cancel", QStringLiteral("✗"), QStringLiteral("Prekliči")),
            &QToolButton::clicked, this, [=] {
                dropOpenEditor(view);
                // The current column is kept; an invalid index (column -1) falls back to column 0.
                const int column = std::max(view->currentIndex().column(), 0);
                // A negative result leaves the current index as it is.
                const int r = model->cancel();
                if (r >= 0)
                    view->setCurrentIndex(model->index(r, column));
            });
    // Leaving a row by mouse or keys posts it, as in a grid over a table. The post waits until
    // the view has finished moving: it may take a row out, which must not happen while the
    // view and its selection are still handling the move.
    connect(
        view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [view, model] {
            // Posts only while a row is being edited and the current row is now a different one.
            const int editing = model->editingGridRow();
            if (editing >= 0 && view->currentIndex().isValid() &&
                view->currentIndex().row() != editing)
                model->post();
        },
        Qt::QueuedConnection);
    bar->addStretch();
    layout->addLayout(bar);
    // The toolbar sits above the table.
    layout->addWidget(view);
    return box;
}

QWidget* TFNast::buildTransactionTypesPage() {
    // Both grids edit tables held in the session's conversion caches, each with a lookup given
    // beside it.
    ConversionCaches& caches = session_.core.data.caches();
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* top = new QHBoxLayout;

    auto* vpro = new QGroupBox(QStringLiteral("Konverzija vrst prometov"));
    auto* vproLayout = new QVBoxLayout(vpro);
    // The first grid's view and model are kept in members; the TRR grid's are locals.
    vproView_ = new QTableView;
    vproView_->setObjectName("vprokonv");
    // Each column pair gives a table column number and its header: here columns 0 and 1.
    vproModel_ =
        new MemTableModel(caches.vprokonv, caches.vproByIz,
                          {{0, QStringLiteral("Iz VP")}, {1, QStringLiteral("V VP")}}, this);
    vproLayout->addWidget(gridWithNavigator(vproView_, vproModel_));
    vproLayout->addWidget(label(QStringLiteral("Vrste prometov, ki niso vnešeni v tebelo,")));
    vproLayout->addWidget(label(QStringLiteral("program prenese brez konverzije")));
    auto* complete = new QPushButton(QStringLiteral("Dopolnitev konverzijske tabele"));
    complete->setObjectName("Button3");
    connect(complete, &QPushButton::clicked, this, &TFNast::completeConversion);
    vproLayout->addWidget(complete);
    top->addWidget(vpro);

    auto* trr = new QGroupBox(QStringLiteral("Konverzija vrst prometov za TRR"));
    auto* trrLayout = new QVBoxLayout(trr);
    auto* trrView = new QTableView;
    trrView->setObjectName("vprokonv_z");
    auto* trrModel = new MemTableModel(caches.vprokonv_z, caches.vprzByIdZrIz,
                                       {{0, QStringLiteral("ID lokacije")},
                                        {1, QStringLiteral("Št.TRR")},
                                        {2, QStringLiteral("Iz VP")},
                                        {3, QStringLiteral("V VP")}},
                                       this);
    trrLayout->addWidget(gridWithNavigator(trrView, trrModel));
    // The check goes into the TRR box, under its grid.
    addCheck(trrLayout, "vp_TRR", QStringLiteral("uporabi konverzijsko tabelo za TRR"), "VVP_TRR");
    top->addWidget(trr);
    layout->addLayout(top);
    return page;
}

QWidget* TFNast::buildDocumentTypesPage() {
    ConversionCaches& caches = session_.core.data.caches();
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Konverzija vrst dokumentov"));
    auto* boxLayout = new QVBoxLayout(box);
    auto* view = new QTableView;
    view->setObjectName("vdokkonv");
    // Three columns, the third headed "Prenos".
    auto* model = new MemTableModel(
        caches.vdokkonv, caches.vdokByIz,
        {{0, QStringLiteral("Iz VD")}, {1, QStringLiteral("V VD")}, {2, QStringLiteral("Prenos")}},
        this);
    boxLayout->addWidget(gridWithNavigator(view, model));
    boxLayout->addWidget(label(QStringLiteral("Vrste dokum., ki niso vnešeni v tabelo,")));
    boxLayout->addWidget(label(QStringLiteral("program prenese brez konverzije")));
    box->setMaximumWidth(480);
    layout->addWidget(box);
    return page;
}

}  // namespace kvo::gui
