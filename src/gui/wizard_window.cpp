/*
 * Runs the two-page transfer wizard: page 0 picks the data area and company, and page 1 reads and
 * then adds data through an ImportRun kept in `run_` between presses of the main button. The menu
 * under that button opens the reading settings and the conversion editor, and starts a trial
 * transfer or the undo of the last transfer; the trial and the undo load the company again
 * afterwards. Core calls go through `guarded`, which turns xbase and filesystem errors into
 * messages. Long actions hold a Busy, which disables the starting controls and sets `busy_`, so
 * that re-entry and closing are refused.
 */
#include "gui/wizard_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "gui/about_box.h"
#include "gui/conversion_windows.h"
#include "gui/gui_session.h"
#include "gui/povecava_okna.h"
#include "gui/settings_windows.h"
#include "gui/window_placement.h"
#include "gui/wizard_ui.h"
#include "kvo/app/routines.h"
#include "kvo/import/dry_run_area.h"
#include "kvo/import/import_run.h"
#include "kvo/import/interrupted_run.h"
#include "kvo/import/run_logs.h"
#include "kvo/import/run_undo.h"
#include "kvo/store/company_load.h"
#include "xbase/error.h"

namespace kvo::gui {

namespace {

namespace fs = std::filesystem;

// The placeholder in the user field: while it shows, "Naprej" is hidden, so no company is loaded
// without a choice.
constexpr const char* kSkupno = "SKUPNO";
const QString kReadCaption = QStringLiteral("Beri podatke");
const QString kAddCaption = QStringLiteral("Dodaj podatke");
constexpr const char* kUndoCaption = "Preklic prenosa";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Joins with "\r" between lines and none before the first: {"a", "b"} gives "a\rb", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "\r") + line;
    return out;
}

}  // namespace

// Disables every control that starts an action while the core works, and gives each its
// state back afterwards. "Vrste prometov..." stays: it starts nothing, it asks the run.
class TfKVO::Busy {
  public:
    explicit Busy(TfKVO& window) : window_(window) {
        window_.busy_ = true;
        // The list order is also the restore order. Each control's own state is recorded, so a
        // control disabled before the Busy stays disabled after it.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window_.SpeedButton1_, window_.ListBox1_, window_.ComboBox1_, window_.BitBtn1_,
                 window_.BitBtn2_, window_.bZacetek_, window_.bNazaj_, window_.bNaprej_}) {
            states_.push_back({control, control->isEnabled()});
            control->setEnabled(false);
        }
    }
    // Runs on every exit from the scope, an exception included, so the controls and `busy_` come
    // back even when the core throws past `guarded`.
    ~Busy() {
        for (const auto& [control, enabled] : states_)
            control->setEnabled(enabled);
        window_.busy_ = false;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    TfKVO& window_;
    std::vector<std::pair<QWidget*, bool>> states_;
};

template <typename Action>
bool TfKVO::guarded(Action&& action) {
    try {
        action();
        return true;
    } catch (const xbase::Error& e) {
        ui_->message("", e.what(), MessageKind::Error);
    } catch (const fs::filesystem_error& e) {
        ui_->message("", e.what(), MessageKind::Error);
    }
    return false;
}

TfKVO::TfKVO(GuiSession& session, QWidget* parent)
    : QDialog(parent), session_(session), ui_(std::make_unique<WizardUi>(this, &session)) {
    setObjectName("TfKVO");
    buildWidgets();
    ui_->attachRunView(Memo1_, ProgressBar1_, lblStatus_);
    std::error_code ec;
    // The folder that is current at start becomes the log folder. If it cannot be read, the error
    // code is set and the path stays empty.
    logFolder_ = fs::current_path(ec);
    // A fixed frame, as designed: long log lines and status texts are cut or scrolled inside
    // it and never widen the window (the enlargement scales this size).
    setFixedSize(780, 624);
    // Placement comes after the fixed size because it reads width(), height() and rect().
    placeWindow();
    TPovecavaOkna::DodajPovecavo(this, QStringLiteral("sc_povecava"));
    showPage(0);
    // Runs after showPage(0): filling sets the user field, and Edit1Change acts only on page 0,
    // where it shows "Naprej".
    fillAreas();
    setWindowTitle("KVO - " + TfOProgramu::version());
}

TfKVO::~TfKVO() = default;

void TfKVO::setUi(std::unique_ptr<WizardUi> ui) {
    ui_ = std::move(ui);
    // A new ui starts unattached, so the run view is attached again to the same widgets.
    ui_->attachRunView(Memo1_, ProgressBar1_, lblStatus_);
}

int TfKVO::currentPage() const {
    return Notebook1_->currentIndex();
}

void TfKVO::buildWidgets() {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    heading_ = new QLabel(QStringLiteral("Čarovnik za prenos podatkov"), this);
    heading_->setObjectName("heading");
    QFont big = heading_->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    heading_->setFont(big);
    titles->addWidget(heading_);
    lblKorak_ = new QLabel(this);
    lblKorak_->setObjectName("lblKorak");
    titles->addWidget(lblKorak_);
    top->addLayout(titles, 1);
    auto* user = new QVBoxLayout;
    auto* lblUporabnik = new QLabel(QStringLiteral("Izbrani uporabnik"), this);
    lblUporabnik->setObjectName("lblUporabnik");
    user->addWidget(lblUporabnik);
    auto* userRow = new QHBoxLayout;
    Edit1_ = new QLineEdit(QString::fromLatin1(kSkupno), this);
    Edit1_->setObjectName("Edit1");
    Edit1_->setReadOnly(true);
    userRow->addWidget(Edit1_);
    SpeedButton1_ = new QToolButton(this);
    SpeedButton1_->setObjectName("SpeedButton1");
    SpeedButton1_->setText("?");
    SpeedButton1_->setToolTip(QStringLiteral("Navodila za delo"));
    userRow->addWidget(SpeedButton1_);
    user->addLayout(userRow);
    top->addLayout(user);
    layout->addLayout(top);

    Notebook1_ = new QStackedWidget(this);
    Notebook1_->setObjectName("Notebook1");
    layout->addWidget(Notebook1_, 1);

    // Page 0 "Izbira firme".
    auto* page0 = new QWidget(Notebook1_);
    page0->setObjectName("Izbira firme");
    auto* p0 = new QVBoxLayout(page0);
    p0->addWidget(new QLabel(QStringLiteral("Izberi uporabnika"), page0));
    ListBox1_ = new QListWidget(page0);
    ListBox1_->setObjectName("ListBox1");
    ListBox1_->setFlow(QListView::TopToBottom);
    ListBox1_->setWrapping(true);
    ListBox1_->setResizeMode(QListView::Adjust);
    ListBox1_->setUniformItemSizes(true);
    ListBox1_->setFont(QFont(QStringLiteral("Consolas")));
    // The filter on the viewport lets eventFilter recompute the column width each time the list is
    // resized.
    ListBox1_->viewport()->installEventFilter(this);
    p0->addWidget(ListBox1_, 1);
    auto* help = new QLabel(QStringLiteral("Firmo oz. uporabnika izbereš tako, da jo na seznamu "
                                           "označiš ali dvakrat klikneš nanjo."),
                            page0);
    help->setWordWrap(true);
    p0->addWidget(help);
    auto* areaRow = new QHBoxLayout;
    areaRow->addWidget(new QLabel(QStringLiteral("Področje (mapa s podatki)"), page0));
    ComboBox1_ = new QComboBox(page0);
    ComboBox1_->setObjectName("ComboBox1");
    ComboBox1_->setEditable(true);
    ComboBox1_->setInsertPolicy(QComboBox::NoInsert);
    areaRow->addWidget(ComboBox1_, 1);
    p0->addLayout(areaRow);
    Notebook1_->addWidget(page0);

    // Page 1 "Branje podatkov".
    auto* page1 = new QWidget(Notebook1_);
    page1->setObjectName("Branje podatkov");
    auto* p1 = new QVBoxLayout(page1);
    auto* buttons = new QHBoxLayout;
    BitBtn1_ = new QToolButton(page1);
    BitBtn1_->setObjectName("BitBtn1");
    BitBtn1_->setMinimumWidth(160);
    BitBtn1Menu_ = new QMenu(BitBtn1_);
    connect(BitBtn1Menu_->addAction(QStringLiteral("Nastavitev branja")), &QAction::triggered, this,
            &TfKVO::Nastavitevbranja1Click);
    connect(BitBtn1Menu_->addAction(QStringLiteral("Konverzijska tabela")), &QAction::triggered,
            this, &TfKVO::Konverzijskatabela1Click);
    BitBtn1Menu_->addSeparator();
    trialAction_ = BitBtn1Menu_->addAction(QStringLiteral("Poskusni prenos"));
    connect(trialAction_, &QAction::triggered, this, &TfKVO::PoskusniPrenosClick);
    undoAction_ = BitBtn1Menu_->addAction(QStringLiteral("Prekliči zadnji prenos"));
    connect(undoAction_, &QAction::triggered, this, &TfKVO::PreklicPrenosaClick);
    buttons->addWidget(BitBtn1_);
    BitBtn2_ = new QPushButton(QStringLiteral("Nastavitve..."), page1);
    BitBtn2_->setObjectName("BitBtn2");
    // It is enabled only once a reading phase has put the run in its Read phase.
    BitBtn2_->setEnabled(false);
    buttons->addWidget(BitBtn2_);
    BitBtn3_ = new QPushButton(QStringLiteral("Vrste prometov..."), page1);
    BitBtn3_->setObjectName("BitBtn3");
    BitBtn3_->hide();
    buttons->addWidget(BitBtn3_);
    buttons->addStretch(1);
    p1->addLayout(buttons);
    Memo1_ = new QPlainTextEdit(page1);
    Memo1_->setObjectName("Memo1");
    Memo1_->setReadOnly(true);
    Memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Consolas"));
    mono.setStyleHint(QFont::Monospace);
    Memo1_->setFont(mono);
    Memo1_->hide();
    p1->addWidget(Memo1_, 1);
    lblStatus_ = new QLabel(page1);
    lblStatus_->setObjectName("lblStatus");
    // The Ignored horizontal policy keeps a long status text from widening the layout.
    lblStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    p1->addWidget(lblStatus_);
    ProgressBar1_ = new QProgressBar(page1);
    ProgressBar1_->setObjectName("ProgressBar1");
    ProgressBar1_->hide();
    p1->addWidget(ProgressBar1_);
    Notebook1_->addWidget(page1);
    // This call must follow the creation of the menu actions, because it enables and disables
    // them.
    setMainCaption(true);

    auto* nav = new QHBoxLayout;
    nav->addStretch(1);
    bZacetek_ = new QPushButton(QStringLiteral("«  Na &začetek"), this);
    bZacetek_->setObjectName("bZacetek");
    bNazaj_ = new QPushButton(QStringLiteral("‹  &Nazaj"), this);
    bNazaj_->setObjectName("bNazaj");
    bNaprej_ = new QPushButton(QStringLiteral("&Naprej  ›"), this);
    bNaprej_->setObjectName("bNaprej");
    for (QPushButton* b : {bZacetek_, bNazaj_, bNaprej_}) {
        // Without auto-default, Enter in the dialog does not press these buttons.
        b->setAutoDefault(false);
        nav->addWidget(b);
    }
    bZacetek_->hide();
    bNazaj_->hide();
    layout->addLayout(nav);

    connect(SpeedButton1_, &QToolButton::clicked, this, &TfKVO::SpeedButton1Click);
    connect(ListBox1_, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(ListBox1_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The enabled check keeps the list, which Busy disables, from changing company while the
        // core works. Row -1, from a cleared list, is ignored.
        if (row >= 0 && ListBox1_->isEnabled() && !ListBox1_->signalsBlocked())
            ListBox1Click();
    });
    connect(ListBox1_, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(ComboBox1_, &QComboBox::currentTextChanged, this, [this] { ComboBox1Change(); });
    connect(Edit1_, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(BitBtn1_, &QToolButton::clicked, this, &TfKVO::BitBtn1Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &TfKVO::BitBtn2Click);
    connect(BitBtn3_, &QPushButton::clicked, this, &TfKVO::BitBtn3Click);
    connect(bZacetek_, &QPushButton::clicked, this, &TfKVO::bZacetekClick);
    connect(bNazaj_, &QPushButton::clicked, this, &TfKVO::bNazajClick);
    connect(bNaprej_, &QPushButton::clicked, this, &TfKVO::bNaprejClick);
}

// The areas of VESTRAN, the last area and company used, and the company list.
void TfKVO::fillAreas() {
    Environment& env = session_.core.env;
    {
        // The blocker keeps ComboBox1Change from reading company lists while the areas are added.
        const QSignalBlocker quiet(ComboBox1_);
        for (const std::string& area : areaEntries(env.areaList))
            ComboBox1_->addItem(qs(area));
    }
    bool chosen = false;
    // When the preselection throws, the message is shown and `chosen` stays false, so only the
    // first row is marked.
    guarded([&] { chosen = preselectLastUsed(env, session_.global, session_.core.company); });
    {
        const QSignalBlocker quiet(ComboBox1_);
        // This is also set quietly: the company list is filled right after from `env`, not through
        // ComboBox1Change.
        ComboBox1_->setCurrentText(qs(env.dataRoot));
    }
    fillCompanyList();
    if (ListBox1_->count() > 0) {
        const QSignalBlocker quiet(ListBox1_);
        ListBox1_->setCurrentRow(0);
    }
    if (!chosen)
        return;
    // The match is exact on the whole name. When the name is not listed the first row stays
    // current, but the user field still takes the name.
    const auto items =
        ListBox1_->findItems(qs(session_.core.company.companyName), Qt::MatchExactly);
    if (!items.isEmpty()) {
        const QSignalBlocker quiet(ListBox1_);
        ListBox1_->setCurrentItem(items.front());
    }
    Edit1_->setText(qs(session_.core.company.companyName));
}

void TfKVO::fillCompanyList() {
    const QSignalBlocker quiet(ListBox1_);
    ListBox1_->clear();
    for (const std::string& name : session_.core.env.companyList)
        ListBox1_->addItem(qs(name));
    // No row is current after a refill, so a click on any row, the first included, counts as a
    // change of row.
    ListBox1_->setCurrentRow(-1);
}

bool TfKVO::eventFilter(QObject* watched, QEvent* event) {
    // Four columns over the list's width, whatever the enlargement made of it. The viewport's
    // own resize carries the width the columns share (the list's comes before it is laid out).
    if (watched == ListBox1_->viewport() && event->type() == QEvent::Resize) {
        // A viewport 740 wide gives (740 - 4) / 4 = 184 per column. Below 164 pixels the floor of
        // 40 applies.
        const int width = std::max(40, (ListBox1_->viewport()->width() - 4) / 4);
        ListBox1_->setGridSize(QSize(width, ListBox1_->fontMetrics().height() + 8));
    }
    return QDialog::eventFilter(watched, event);
}

void TfKVO::placeWindow() {
    const Environment& env = session_.core.env;
    // -1 in both means no saved position; either one saved is enough to use both.
    if (env.winTop != -1 || env.winLeft != -1) {
        const QRect frame(env.winLeft, env.winTop, width(), height());
        move(placeAtSavedPosition(frame, currentMonitors()).topLeft());
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfKVO::showPage(int page) {
    Notebook1_->setCurrentIndex(page);
    if (page == 0) {
        lblKorak_->setText(QStringLiteral("Korak 1 od 2: izbira uporabnika"));
        bZacetek_->hide();
        bNazaj_->hide();
        // The text is compared trimmed here, so placeholder text with blanks around it hides the
        // button as well.
        bNaprej_->setVisible(Edit1_->text().trimmed() != kSkupno);
        BitBtn1_->show();
    } else {
        lblKorak_->setText(QStringLiteral("Korak 2 od 2: branje podatkov"));
        BitBtn1_->setEnabled(true);
        bZacetek_->show();
        bNazaj_->show();
        bNaprej_->hide();
        Memo1_->hide();
        // Each visit to page 1 starts with an empty, hidden log.
        Memo1_->clear();
    }
}

void TfKVO::setMainCaption(bool reading) {
    BitBtn1_->setText(reading ? kReadCaption : kAddCaption);
    // The menu and popup mode are set again with each caption, so the button keeps its drop-down
    // in both states.
    BitBtn1_->setMenu(BitBtn1Menu_);
    BitBtn1_->setPopupMode(QToolButton::MenuButtonPopup);
    // A trial transfer and the undo work on the books while no package is read.
    trialAction_->setEnabled(reading);
    undoAction_->setEnabled(reading);
}

void TfKVO::ComboBox1Change() {
    Environment& env = session_.core.env;
    // Changing the area replaces the company list with the companies under the resolved area path.
    env.dataRoot = normaliseArea(ComboBox1_->currentText().toStdString());
    env.companyList = seznamfirm(resolvePath(env.dataRoot));
    fillCompanyList();
}

void TfKVO::ListBox1Click() {
    // The user field changes only when the current item is also selected. The core's company is
    // then selected from whatever the field holds, the placeholder included.
    if (QListWidgetItem* item = ListBox1_->currentItem(); item && item->isSelected())
        Edit1_->setText(item->text());
    bNaprej_->setVisible(Edit1_->text().trimmed() != kSkupno);
    guarded([&] {
        selectCompany(session_.core.env, Edit1_->text().toStdString(), session_.core.company);
    });
}

void TfKVO::ListBox1DblClick() {
    // A double-click advances only when "Naprej" is shown and usable, so the placeholder never
    // loads a company this way.
    if (!bNaprej_->isHidden() && bNaprej_->isEnabled())
        bNaprejClick();
}

void TfKVO::Edit1Change() {
    if (currentPage() == 0)
        bNaprej_->setVisible(Edit1_->text() != kSkupno);
}

void TfKVO::bNaprejClick() {
    const int page = currentPage();
    // The click is replayed first, so the core's company follows the list's current row before the
    // load.
    if (page == 0)
        ListBox1Click();
    if (checknext(page))
        showPage(page + 1);
}

bool TfKVO::checknext(int page) {
    // Only page 0 has a check; from page 1 there is no next page.
    if (page != 0)
        return false;
    const Busy busy(*this);
    bool ok = false;
    CompanyContext& company = session_.core.company;
    Environment& env = session_.core.env;
    guarded([&] {
        // Before the load opens a table: what a stopped transfer left is tidied first, and the
        // next run's log says what was found.
        interruptedNotes_ =
            findInterruptedRun(xbase::FileSystem::native(), logFolder_,
                               trimBlanks(company.companyName),
                               {fs::path(company.companyDir), fs::path(env.dataRoot)})
                .notes();
        // `ok` stays false when loadCompany answers false or either call throws. Notes found
        // before a failed load stay in `interruptedNotes_`.
        ok = loadCompany(env, company, session_.core.data, *ui_, xbase::Date::today());
    });
    return ok;
}

void TfKVO::bNazajClick() {
    // The second page is the last one shown, so going back is going to the start.
    bZacetekClick();
}

void TfKVO::bZacetekClick() {
    showPage(0);
    // The run is dropped before the tables are closed and the core's run state is reset, leaving
    // page 0 with no run.
    run_.reset();
    guarded([&] { session_.core.data.closeAllTables(); });
    session_.core.run.reset();
    ProgressBar1_->setValue(0);
    ProgressBar1_->hide();
    lblStatus_->clear();
    setMainCaption(true);
    BitBtn1_->show();
    BitBtn1_->setEnabled(true);
    BitBtn2_->setEnabled(false);
    BitBtn3_->hide();
    bNaprej_->hide();
    bZacetek_->hide();
    bNazaj_->hide();
}

RunOptions TfKVO::runOptions(bool trial) const {
    // A trial gets no interrupted-run notes; a real run gets the ones checknext found.
    return transferOptions(session_.core.env, session_.global, logFolder_, trial,
                           trial ? std::vector<std::string>() : interruptedNotes_,
                           xbase::Date::today());
}

void TfKVO::BitBtn1Click() {
    if (busy_)
        return;
    // This is decided before the press: no run yet, or one waiting to read, means this press
    // reads.
    const bool reading = !run_ || run_->phase() == RunPhase::ReadyToRead;
    {
        const Busy busy(*this);
        const CompanySettings& settings = session_.core.company.settings;
        Memo1_->show();
        // The types button appears only for an adding press, and only for companies with the
        // "orge" or "racn" setting.
        if (!reading && (settings.flag("orge") || settings.flag("racn")))
            BitBtn3_->show();
        const bool ok = guarded([&] {
            if (!run_) {
                BusinessRegister* reg =
                    session_.core.env.tirenaOk ? &session_.businessRegister : nullptr;
                run_ = std::make_unique<ImportRun>(session_.core, *ui_, reg, runOptions(false));
                // The notes reach the run's options once and are then cleared, so a later run does
                // not log them again.
                interruptedNotes_.clear();
            }
            run_->press();
        });
        // A failed press drops the run, so the next press builds a new one.
        if (!ok)
            run_.reset();
    }
    // This runs outside the Busy scope, so the controls have their states back before afterPress
    // changes them.
    afterPress(reading);
}

void TfKVO::afterPress(bool wasReading) {
    if (run_ && run_->phase() == RunPhase::Read) {
        // In the Read phase the button now adds data, and the settings may be edited before it
        // does.
        setMainCaption(false);
        BitBtn2_->setEnabled(true);
        return;
    }
    // A reading phase that failed leaves the wizard ready to read again, with a new run.
    run_.reset();
    ProgressBar1_->hide();
    if (wasReading) {
        setMainCaption(true);
        return;
    }
    // An adding press that ended leaves only "Na začetek" as the way on.
    showFinished();
}

void TfKVO::showFinished() {
    setMainCaption(true);
    ProgressBar1_->hide();
    BitBtn3_->hide();
    BitBtn2_->setEnabled(false);
    bNazaj_->hide();
    bNaprej_->hide();
    BitBtn1_->hide();
}

void TfKVO::BitBtn2Click() {
    if (Edit1_->text().isEmpty())
        return;
    CompanySettings& settings = session_.core.company.settings;
    // These two values are saved and put back after the dialog, whatever it changed, so the loaded
    // company keeps its location list and suffix.
    const std::string locations = settings.text("c_ID");
    const std::string suffix = settings.locationSuffix();
    guarded([&] { openSettingsDialog(this, session_); });
    settings.set("c_ID", locations);
    settings.setLocationSuffix(suffix);
}

void TfKVO::BitBtn3Click() {
    // The button is shown only while the run adds documents; the run shows the window at its
    // next pause between documents.
    if (busy_)
        ui_->requestTransactionTypes();
}

void TfKVO::Nastavitevbranja1Click() {
    guarded([&] { openReadingSettingsDialog(this, session_); });
}

void TfKVO::Konverzijskatabela1Click() {
    guarded([&] { openConversionEditor(this, session_); });
}

void TfKVO::SpeedButton1Click() {
    TfOProgramu box(this);
    box.exec();
}

void TfKVO::PoskusniPrenosClick() {
    // Refused while busy or while a real run is open. The trial loads the company twice: into the
    // copy, and then back from the books.
    if (busy_ || run_)
        return;
    std::vector<std::string> report;
    {
        const Busy busy(*this);
        guarded([&] {
            DryRunArea area(session_.core);
            if (!loadCompany(session_.core.env, session_.core.company, session_.core.data, *ui_,
                             xbase::Date::today())) {
                return;
            }
            // Cleared so the report lists only the rows offered during this trial.
            ui_->offeredTypes.clear();
            BusinessRegister* reg =
                session_.core.env.tirenaOk ? &session_.businessRegister : nullptr;
            {
                // The trial run lives in its own scope, so it is gone before the area writes its
                // report. Adding follows only a successful reading phase.
                ImportRun trial(session_.core, *ui_, reg, runOptions(true));
                if (trial.readingPhase())
                    trial.addingPhase();
            }
            report = area.report(ui_->offeredTypes);
        });
        // The copy is gone: the company is loaded again from its own books.
        bool loaded = false;
        guarded([&] {
            loaded = loadCompany(session_.core.env, session_.core.company, session_.core.data, *ui_,
                                 xbase::Date::today());
        });
        if (!loaded) {
            // Without a loaded company the wizard cannot go on, so it returns to page 0.
            bZacetekClick();
            return;
        }
    }
    ProgressBar1_->hide();
    setMainCaption(true);
    if (!report.empty()) {
        Memo1_->show();
        // A blank line sets the report apart from the run's log.
        Memo1_->appendPlainText(QString());
        for (const std::string& line : report)
            Memo1_->appendPlainText(qs(line));
    }
}

void TfKVO::PreklicPrenosaClick() {
    if (busy_ || run_)
        return;
    const CompanyContext& company = session_.core.company;
    // Nothing is changed before the user answers Yes.
    if (!ui_->askYesNo(kUndoCaption, "Prekličem zadnji prenos podatkov za " +
                                         trimBlanks(company.companyName) + "?")) {
        return;
    }
    std::optional<UndoResult> result;
    {
        const Busy busy(*this);
        guarded([&] {
            // The undo writes the books itself; the load left the company record open.
            session_.core.data.closeAllTables();
            UndoRequest request;
            request.logFolder = logFolder_;
            request.companyDir = company.companyDir;
            request.kind = company.indexKind;
            // The request always names the last transfer.
            request.run = "last";
            request.stamp = logStamp(xbase::Date::today(), trenutnicas());
            result = undoRun(xbase::FileSystem::native(), request);
        });
    }
    // The result is empty when the undo threw; the error was then shown by guarded. A Done outcome
    // is reported as information, and any other as a warning.
    if (result) {
        ui_->message(
            kUndoCaption, joined(result->log),
            result->outcome == UndoOutcome::Done ? MessageKind::Information : MessageKind::Warning);
    }
    // The conversion caches and the company record are read again from the books as they are
    // now.
    bool loaded = false;
    {
        const Busy busy(*this);
        guarded([&] {
            loaded = loadCompany(session_.core.env, session_.core.company, session_.core.data, *ui_,
                                 xbase::Date::today());
        });
    }
    // A company that cannot be loaded again sends the wizard back to page 0.
    if (!loaded)
        bZacetekClick();
}

void TfKVO::closeEvent(QCloseEvent* event) {
    // The core is between two records of a step; it finishes before the window may go.
    if (busy_) {
        event->ignore();
        return;
    }
    // Only a normal window's position is stored; positions while minimized, maximized or
    // full-screen are skipped.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        session_.registry->writeInt("sc_top", y());
        session_.registry->writeInt("sc_left", x());
    }
    QDialog::closeEvent(event);
}

void TfKVO::keyPressEvent(QKeyEvent* event) {
    // The wizard is the program's main window: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kvo::gui
