// The pages of the settings dialog: one builder per node of the tree, each making its controls
// with their object names and binding them to the settings they edit.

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
#include "gui/settings_dialog.h"
#include "gui/settings_dialog_parts.h"

namespace kvo::gui {

using namespace settings_parts;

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

QLineEdit* TFNast::addDate(const char* name, const std::string& key) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText("dd.mm.llll");
    edit->setMaximumWidth(110);
    dates_.push_back({edit, key});
    return edit;
}

QWidget* TFNast::modeGroup(const char* modeKey,
                           const std::vector<std::pair<const char*, QString>>& buttons) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    ModeBinding binding{modeKey, {}};
    // Mode values run 0, 1, ... in the order the buttons are given.
    for (const auto& [name, text] : buttons) {
        auto* radio = new QRadioButton(text);
        radio->setObjectName(name);
        layout->addWidget(radio);
        binding.buttons.push_back(radio);
    }
    modes_.push_back(std::move(binding));
    return box;
}

QWidget* TFNast::buildTransferPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    folder_ = addEdit("n_poda", "izvor");
    folder_->setMinimumWidth(360);
    auto* browse = folderBrowseButton(this, folder_);
    row(layout, QStringLiteral("Mapa s podatki"), folder_, browse);
    row(layout, QStringLiteral("Ime ZIP datoteke s podatki"), addEdit("n_imezipa", "imezipa"));
    year_ = new QComboBox;
    year_->setObjectName("n_leto");
    year_->setEditable(true);
    for (const char* y : {"2004", "2005", "2006", "2007", "2008", "2009", "2010", "0"})
        year_->addItem(y);
    row(layout, QStringLiteral("Poslovno leto"), year_);
    QLineEdit* start = addDate("n_datum", "DatumZacetka");
    auto* startLine = row(layout, QStringLiteral("Datum začetka prenosa v letu"), start);
    for (int i = 0; i < startLine->count(); ++i) {
        if (QWidget* w = startLine->itemAt(i)->widget())
            w->setVisible(false);
    }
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
    QLineEdit* taxNumbers = addEdit("IgnoreDsDs", "c_ignoreDS");
    taxNumbers->setToolTip(QStringLiteral("npr. 12345678,23456789"));
    layout->addWidget(taxNumbers);
    return page;
}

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
            QLineEdit* edit = addEdit(names[c].c_str(), keys[c], c < 3 ? 4 : 0);
            edit->setMaximumWidth(80);
            grid->addWidget(edit, n + 1, c);
        }
        auto* choose = new QToolButton;
        choose->setObjectName(q("SpeedButton2_" + i));
        choose->setText("...");
        choose->setProperty("tag", n);
        connect(choose, &QToolButton::clicked, this, [this, n] { vatChoice(n); });
        grid->addWidget(choose, n + 1, 5);
    }
    grid->setColumnStretch(6, 1);
    layout->addLayout(grid);
    return page;
}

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
        const int kind = static_cast<int>(i % 4);
        const int scope = static_cast<int>((i / 4) % 3);
        const int market = static_cast<int>(i / 12);
        auto* combo = new QComboBox;
        combo->setObjectName(q(keys[i]));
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
    for (std::size_t i = 0; i < choosers_.size(); ++i) {
        connect(choosers_[i].combo, &QComboBox::currentIndexChanged, this,
                [this, i] { chooserChanged(choosers_[i]); });
    }
    return panel;
}

QWidget* TFNast::buildIssuedPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(modeGroup("RB_RACN", {{"r_vse", QStringLiteral("Vse v poslovnem letu")},
                                         {"r_odd", QStringLiteral("Od datuma")},
                                         {"r_ods", QStringLiteral("Od številke")}}));
    auto* values = new QVBoxLayout;
    values->addWidget(addDate("r_datum", "D_RACN"));
    values->addWidget(addEdit("r_stevilka", "S_RACN"));
    top->addLayout(values);
    auto* ask = new QCheckBox(kAskText);
    ask->setObjectName("r_ask");
    askBoxes_.push_back(ask);
    top->addWidget(ask);
    top->addStretch();
    layout->addLayout(top);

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
    addCheck(layout, "rd_diferenca",
             QStringLiteral("pri določitvi številke račune upoštevaj podano diferenco"),
             "R_DIFERENCA")
        ->setToolTip(kDifferenceHint);
    addCheck(layout, "r_gots", QStringLiteral("prenesi podatke o negotovinskem številčenju"),
             "RR_GOTS")
        ->setVisible(false);
    QLineEdit* centre = addEdit("r_RACNSTRM", "R_RACNSTRM", 4);
    centre->setToolTip(kCostCentreHint);
    row(layout, QStringLiteral("Vsi izdani računi imajo isto stroškovno mesto"), centre);

    choosersPanel_ = buildChoosers();
    layout->addWidget(choosersPanel_);
    connect(nivp_, &QCheckBox::toggled, choosersPanel_, &QWidget::setVisible);
    return page;
}

QWidget* TFNast::buildReceivedPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(modeGroup("RB_STRO", {{"s_vse", QStringLiteral("Vse v poslovnem letu")},
                                         {"s_odd", QStringLiteral("Od datuma dokum.")},
                                         {"s_oddp", QStringLiteral("Od datuma prejema")},
                                         {"s_ods", QStringLiteral("Od številke")}}));
    auto* values = new QVBoxLayout;
    values->addWidget(addDate("s_datum", "D_STRO"));
    values->addWidget(addDate("s_datump", "DP_STRO"));
    values->addWidget(addEdit("s_stevilka", "S_STRO"));
    top->addLayout(values);
    auto* ask = new QCheckBox(kAskText);
    ask->setObjectName("s_ask");
    askBoxes_.push_back(ask);
    top->addWidget(ask);
    top->addStretch();
    layout->addLayout(top);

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

QWidget* TFNast::buildSimpleKindPage(const char* prefix, const char* modeKey, const char* dateKey,
                                     const char* numberKey, const char* askName,
                                     bool deliveryNotes) {
    const std::string p = prefix;
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* top = new QHBoxLayout;
    const std::string all = p + "_vse", from = p + "_odd", number = p + "_ods";
    auto* group = modeGroup(modeKey, {{"", deliveryNotes ? QStringLiteral("Vse v tekočem letu")
                                                         : QStringLiteral("Vse v poslovnem letu")},
                                      {"", QStringLiteral("Od datuma")},
                                      {"", QStringLiteral("Od številke")}});
    modes_.back().buttons[0]->setObjectName(q(all));
    modes_.back().buttons[1]->setObjectName(q(from));
    modes_.back().buttons[2]->setObjectName(q(number));
    top->addWidget(group);
    auto* values = new QVBoxLayout;
    values->addWidget(addDate("", dateKey));
    dates_.back().edit->setObjectName(q(p + "_datum"));
    values->addWidget(addEdit("", numberKey));
    texts_.back().edit->setObjectName(q(p + "_stevilka"));
    top->addLayout(values);
    auto* ask = new QCheckBox(kAskText);
    ask->setObjectName(askName);
    askBoxes_.push_back(ask);
    top->addWidget(ask);
    top->addStretch();
    layout->addLayout(top);

    if (deliveryNotes) {
        addCheck(layout, "dd_diferenca",
                 QStringLiteral("pri določitvi nove številke dobavnice upoštevaj podano diferenco"),
                 "D_DIFERENCA")
            ->setToolTip(kDifferenceHint);
        auto* range = new QHBoxLayout;
        range->addWidget(label(QStringLiteral("od številke")));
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
    auto* top = new QHBoxLayout;
    top->addWidget(modeGroup("RB_PTNL", {{"p_vse", QStringLiteral("Vse v poslovnem letu")},
                                         {"p_odd", QStringLiteral("Od datuma")},
                                         {"p_ods", QStringLiteral("Od številke")}}));
    auto* values = new QVBoxLayout;
    values->addWidget(addDate("p_datum", "D_PTNL"));
    values->addWidget(addEdit("p_stevilka", "S_PTNL"));
    top->addLayout(values);
    auto* ask = new QCheckBox(kAskText);
    ask->setObjectName("p_ask");
    askBoxes_.push_back(ask);
    top->addWidget(ask);
    top->addStretch();
    layout->addLayout(top);
    addCheck(layout, "pnd_diferenca",
             QStringLiteral("pri določitvi številke potnega naloga upoštevaj podano diferenco"),
             "PN_DIFERENCA")
        ->setToolTip(kDifferenceHint);
    return page;
}

QWidget* TFNast::buildStatementsPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(modeGroup("RB_KNZR", {{"z_vse", QStringLiteral("Vse v poslovnem letu")},
                                         {"z_odd", QStringLiteral("Od datuma")},
                                         {"z_ods", QStringLiteral("Od številke izpiska")}}));
    auto* values = new QVBoxLayout;
    values->addWidget(addDate("z_datum", "D_KNZR"));
    values->addWidget(addEdit("z_stevilka", "S_KNZR"));
    top->addLayout(values);
    auto* ask = new QCheckBox(kAskText);
    ask->setObjectName("z_ask");
    askBoxes_.push_back(ask);
    top->addWidget(ask);
    top->addStretch();
    layout->addLayout(top);
    return page;
}

QWidget* TFNast::gridWithNavigator(QTableView* view, MemTableModel* model) {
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
    auto moveTo = [view, model](int r) {
        if (model->rowCount() == 0)
            return;
        r = std::clamp(r, 0, model->rowCount() - 1);
        view->setCurrentIndex(model->index(r, 0));
    };
    auto current = [view] {
        return view->currentIndex().isValid() ? view->currentIndex().row() : 0;
    };
    connect(button("first", "|<", QStringLiteral("Prvi")), &QToolButton::clicked, this,
            [=] { moveTo(0); });
    connect(button("prior", "<", QStringLiteral("Prejšnji")), &QToolButton::clicked, this,
            [=] { moveTo(current() - 1); });
    connect(button("next", ">", QStringLiteral("Naslednji")), &QToolButton::clicked, this,
            [=] { moveTo(current() + 1); });
    connect(button("last", ">|", QStringLiteral("Zadnji")), &QToolButton::clicked, this,
            [=] { moveTo(model->rowCount() - 1); });
    connect(button("insert", "+", QStringLiteral("Dodaj")), &QToolButton::clicked, this, [=] {
        const int r = model->appendRow();
        view->setCurrentIndex(model->index(r, 0));
        view->edit(model->index(r, 0));
    });
    connect(button("delete", "-", QStringLiteral("Briši")), &QToolButton::clicked, this, [=] {
        if (view->currentIndex().isValid())
            model->removeGridRow(view->currentIndex().row());
    });
    connect(button("edit", QStringLiteral("▲"), QStringLiteral("Popravi")), &QToolButton::clicked,
            this, [=] {
                if (view->currentIndex().isValid())
                    view->edit(view->currentIndex());
            });
    connect(button("post", QStringLiteral("✓"), QStringLiteral("Shrani")), &QToolButton::clicked,
            this, [=] { view->setFocus(); });  // the open editor commits as it loses focus
    connect(button("cancel", QStringLiteral("✗"), QStringLiteral("Prekliči")),
            &QToolButton::clicked, this, [=] { model->reload(); });
    bar->addStretch();
    layout->addLayout(bar);
    layout->addWidget(view);
    return box;
}

QWidget* TFNast::buildTransactionTypesPage() {
    ConversionCaches& caches = session_.core.data.caches();
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* top = new QHBoxLayout;

    auto* vpro = new QGroupBox(QStringLiteral("Konverzija vrst prometov"));
    auto* vproLayout = new QVBoxLayout(vpro);
    vproView_ = new QTableView;
    vproView_->setObjectName("vprokonv");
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
    vprzModel_ = new MemTableModel(caches.vprokonv_z, caches.vprzByIdZrIz,
                                   {{0, QStringLiteral("ID lokacije")},
                                    {1, QStringLiteral("Št.TRR")},
                                    {2, QStringLiteral("Iz VP")},
                                    {3, QStringLiteral("V VP")}},
                                   this);
    trrLayout->addWidget(gridWithNavigator(trrView, vprzModel_));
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
    vdokModel_ = new MemTableModel(
        caches.vdokkonv, caches.vdokByIz,
        {{0, QStringLiteral("Iz VD")}, {1, QStringLiteral("V VD")}, {2, QStringLiteral("Prenos")}},
        this);
    boxLayout->addWidget(gridWithNavigator(view, vdokModel_));
    boxLayout->addWidget(label(QStringLiteral("Vrste dokum., ki niso vnešeni v tabelo,")));
    boxLayout->addWidget(label(QStringLiteral("program prenese brez konverzije")));
    box->setMaximumWidth(480);
    layout->addWidget(box);
    return page;
}

}  // namespace kvo::gui
