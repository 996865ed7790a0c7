// The wizard window over built books: the areas and the company list, the company load and its
// refusals, a whole transfer through both phases with every dialog answered here, the trial
// transfer, the undo, and where the window opens and what its closing remembers.

#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <optional>

#include "books/books_builder.h"
#include "books/package_archive.h"
#include "gui/conversion_editor_window.h"
#include "gui/errors_window.h"
#include "gui/gui_session.h"
#include "gui/partner_search_window.h"
#include "gui/screenshot_run.h"
#include "gui/screenshots.h"
#include "gui/selection_window.h"
#include "gui/transaction_types_window.h"
#include "gui/window_placement.h"
#include "gui/wizard_ui.h"
#include "gui/wizard_window.h"
#include "gui_test_support.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/company_load.h"
#include "xbase/dbf/dbf_table.h"

namespace kvo::gui {

namespace fs = std::filesystem;

namespace {

// The package password: start() writes it encoded into the global settings, and
// buildBooksAndPackage() encrypts the zip with it, so the run can open the package when it decodes
// the stored value back to this same password.
const std::string kPassword = "Geslo-paketa-17ch";
// Its seed, multiplier and addend are written by start() beside the encoded password, so the
// numbers that encoded it are the ones the settings offer for decoding.
const DecoderKey kKey{0x0A0B, 0x3C3D, 0x0707};

// Every dialog of a run answered without a screen, and what was shown kept.
class AnsweringUi : public WizardUi {
  public:
    using WizardUi::WizardUi;

    // Only the text is kept; the title and kind are dropped, so tests can match messages but not
    // tell a warning from a note.
    void message(const std::string&, const std::string& text, MessageKind) override {
        messages.push_back(text);
    }
    // Each question's text joins the messages too, and the answer is whatever `yes` holds at that
    // moment; the undo test flips it between two calls.
    bool askYesNo(const std::string&, const std::string& text) override {
        messages.push_back(text);
        return yes;
    }
    // Every OK/Cancel confirmation goes on.
    bool askOkCancel(const std::string&, const std::string&) override { return true; }
    // No archive is ever chosen: a run that has to ask for the package file gets no path back.
    std::optional<std::filesystem::path> chooseArchive(const ArchiveChoice&) override {
        return std::nullopt;
    }
    // Counts every selection window and answers them all alike from acceptSelection; false refuses
    // each one.
    bool chooseSelection(SelectionWindow&) override {
        ++selections;
        return acceptSelection;
    }
    // Statement windows follow the same flag but are not counted in `selections`.
    bool chooseStatements(StatementSelection&) override { return acceptSelection; }
    // Partner search finds nothing, so only the conversion editor test, which uses real windows,
    // ever chooses a partner.
    std::optional<std::string> searchPartner(const PartnerSearch&) override { return std::nullopt; }
    // Each call is counted and its rows are appended to offeredTypes unchanged before the window
    // is accepted.
    bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) override {
        ++typeWindows;
        offeredTypes.insert(offeredTypes.end(), rows.begin(), rows.end());
        return true;
    }
    void editSettings() override {}
    // Replaced, not appended: after two runs only the second run's error lines remain.
    void showErrors(const std::vector<std::string>& lines) override { errors = lines; }
    // Only the last summary is kept, which is why the repeated run and the undo tests read the
    // second run's totals.
    void showSummary(const std::string& text) override { summary = text; }

    // Answers a test may change between runs: acceptSelection for selection and statement windows,
    // yes for every yes/no question.
    bool acceptSelection = true;
    bool yes = true;
    // Nothing resets these between runs, so a second run in one test adds to the counters and the
    // messages while errors and summary hold only the latest.
    int selections = 0;
    int typeWindows = 0;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::string summary;
};

// Counts the records of a dbf that are not marked deleted, with the table opened read-only.
std::uint32_t liveRecords(const fs::path& dbf) {
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    auto table = xbase::DbfTable::open(dbf, options);
    std::uint32_t live = 0;
    // Record numbers run from 1 to recordCount inclusive; each record is visited with go() and
    // counted when not flagged deleted, so rows an undo marks deleted drop out of the count
    // whatever recordCount reports.
    for (std::uint32_t r = 1; r <= table->recordCount(); ++r) {
        table->go(r);
        live += !table->deleted();
    }
    return live;
}

// True when any entry's name starts with prefix; rfind(prefix, 0) can only match at position 0. A
// missing folder makes directory_iterator throw.
bool hasFileStartingWith(const fs::path& folder, const std::string& prefix) {
    for (const auto& e : fs::directory_iterator(folder)) {
        // Matching only at the start is what lets the trial test see "POSKUS_PRENOS_x" for
        // "POSKUS_PRENOS_" while the same name does not count as "PRENOS_".
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Each private slot is one test; QtTest calls cleanup() after each, so every test calls start()
// first to get its own scratch folder and session.
class WizardTest : public QObject {
    Q_OBJECT

    fs::path root_;
    // Rebuilt by every start(); cleanup() releases it before the scratch folder is removed.
    std::unique_ptr<GuiSession> session_;

    // A scratch folder with a global settings file holding the package password, and a
    // session whose areas are `areas` (folder names under the scratch folder).
    void start(const std::vector<std::string>& areas = {"area"}) {
        // The folder name combines the running test function and the process id, so neither two
        // tests nor two test processes share a folder.
        root_ =
            fs::temp_directory_path() / ("kvo-wizard-" + std::string(QTest::currentTestFunction()) +
                                         "-" + std::to_string(::getpid()));
        // Leftovers are cleared first: cleanup() keeps the folder whenever a test failed, and a
        // later run with the same process id would reuse the name.
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "logs");
        // The global settings live in KVO.dbf under "Setup": the encoded password and the three
        // key numbers needed to decode it.
        IniFile global(root_ / "KVO.dbf");
        global.writeString("Setup", "ArhivGeslo", encodeString(kPassword, kKey));
        global.writeInt("Setup", "KodSeme", kKey.seed);
        global.writeInt("Setup", "KodMnozitelj", kKey.multiplier);
        global.writeInt("Setup", "KodPristevek", kKey.addend);
        // A fresh session replaces any earlier one, and its environment is filled before any
        // wizard is built over it.
        session_ = std::make_unique<GuiSession>();
        Environment& env = session_->core.env;
        // Each area gets a folder, and its path is joined with ';'; {"area", "prazno"} gives
        // "<root>/area;<root>/prazno".
        for (const std::string& area : areas) {
            fs::create_directories(root_ / area);
            env.areaList += (env.areaList.empty() ? "" : ";") + (root_ / area).string();
        }
        // The data root starts as the first entry in the form areaEntries returns; the tests
        // expect that form upper-cased with a trailing slash, as "PRAZNO/" and "AREA/" show.
        env.dataRoot = areaEntries(env.areaList).front();
        env.progDir = root_;
        env.tempDir = root_ / "tmp";
        env.globalIni = root_ / "KVO.dbf";
        // Read back only after the file is written, so session_->global holds the password and
        // key.
        reloadGlobal();
    }
    // Re-reads KVO.dbf into the session; tests call it again after the wizard stores what was last
    // used.
    void reloadGlobal() { session_->global = GlobalSettings::load(IniFile(root_ / "KVO.dbf")); }

    // The default folder is the one a default CompanyOptions builds, as the company list in
    // areasAndCompanyList shows.
    fs::path company(const char* folder = "ABC24._P") const { return root_ / "area" / folder; }

    // Books of one company and its client's package, found where the settings say.
    void buildBooksAndPackage(books::CompanyOptions options = {}) {
        // Builds the company's books in the "area" folder.
        books::buildDataRoot(root_ / "area", {options});
        books::PackageOptions package;
        package.kind = books::indexKindOfFolder(options.folder);
        books::buildClientPackage(root_ / "client", package);
        // The client's folder is zipped with the package password into root/paket.zip.
        books::zipPackage(root_ / "client", root_ / "paket.zip", kPassword);
        // The company's own settings say where the package is: izvor is the scratch folder with a
        // trailing slash and imezipa the zip's name, so the run finds root/paket.zip.
        IniFile settings(root_ / "area" / options.folder / "kvoini.dbf");
        settings.writeString("Setup", "izvor", root_.string() + "/");
        settings.writeString("Setup", "imezipa", "paket.zip");
        settings.writeString("Setup", "FTPprenos", "0");
    }

    // With `answers` given, an AnsweringUi answers every dialog; without it the wizard keeps its
    // own UI and shows real windows, which tests answer with modal helpers.
    std::unique_ptr<TfKVO> openWizard(AnsweringUi** answers = nullptr) {
        auto wizard = std::make_unique<TfKVO>(*session_);
        // Run logs go to root/logs, where the tests look for them by name prefix.
        wizard->setLogFolder(root_ / "logs");
        if (answers) {
            // The raw pointer is taken before the move; the wizard owns the UI, so the pointer is
            // valid only as long as the returned wizard is.
            auto ui = std::make_unique<AnsweringUi>(wizard.get(), session_.get());
            *answers = ui.get();
            wizard->setUi(std::move(ui));
        }
        wizard->show();
        return wizard;
    }

    template <typename T>
    static T* child(TfKVO& wizard, const char* name) {
        // Controls are found by object name; a missing one stops the whole test program through
        // qFatal instead of giving back null.
        T* widget = wizard.findChild<T*>(name);
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    static bool shown(TfKVO& wizard, const char* name) {
        // isHidden reads the control's own hidden flag, so a button counts as shown even while its
        // page is not on screen.
        return !child<QWidget>(wizard, name)->isHidden();
    }

    // Chooses the list entry `name` as a click does.
    static void choose(TfKVO& wizard, const QString& name) {
        // A failed QVERIFY2 returns only from this helper; the test is marked failed but its
        // caller goes on.
        auto* list = child<QListWidget>(wizard, "ListBox1");
        const auto items = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(name));
        list->setCurrentItem(items.front());
        // Setting the current item does not run the wizard's handler here, so ListBox1Click is
        // called directly, as a click would call it.
        wizard.ListBox1Click();
    }

    // The company chosen and loaded: the wizard on its second page.
    void toStep2(TfKVO& wizard) {
        // The default company is chosen and "bNaprej" pressed; page numbers start at 0, so 1 is
        // the second page.
        choose(wizard, "ABC24._P");
        child<QPushButton>(wizard, "bNaprej")->click();
        QCOMPARE(wizard.currentPage(), 1);
    }

    // The main button's caption names the phase: "Beri podatke" before the package is read, "Dodaj
    // podatke" once it is.
    static QString mainCaption(TfKVO& wizard) {
        return child<QToolButton>(wizard, "BitBtn1")->text();
    }

    // The item `text` of the main button's drop-down menu; null when the button has no menu.
    static QAction* menuItem(TfKVO& wizard, const QString& text) {
        // Looks only at the menu's direct actions and compares the whole text exactly.
        QMenu* menu = child<QToolButton>(wizard, "BitBtn1")->menu();
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

  private slots:
    // The session goes first; the folder is removed only when the test passed and start() had set
    // root_.
    void cleanup() {
        session_.reset();
        if (!QTest::currentTestFailed() && !root_.empty())
            fs::remove_all(root_);
    }

    void areasAndCompanyList() {
        // Two areas, with companies built only in the first, so the second one shows an area
        // without companies.
        start({"area", "prazno"});
        books::CompanyOptions other;
        other.folder = "DEF24.P";
        books::buildDataRoot(root_ / "area", {books::CompanyOptions{}, other});
        auto wizard = openWizard();

        // One combo entry per area in the list.
        QCOMPARE(child<QComboBox>(*wizard, "ComboBox1")->count(), 2);
        auto* list = child<QListWidget>(*wizard, "ListBox1");
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        // The companies come first, then the common entry, padded to ten characters ("SKUPNO" plus
        // four spaces); the edit box shows it trimmed.
        QCOMPARE(names, (QStringList{"ABC24._P", "DEF24.P", "SKUPNO    "}));
        QCOMPARE(child<QLineEdit>(*wizard, "Edit1")->text(), QString("SKUPNO"));
        // Until a company is chosen there is no way forward or back to the start.
        QVERIFY(!shown(*wizard, "bNaprej"));
        QVERIFY(!shown(*wizard, "bZacetek"));
        QVERIFY(wizard->windowTitle().startsWith("KVO - "));

        choose(*wizard, "DEF24.P");
        QCOMPARE(child<QLineEdit>(*wizard, "Edit1")->text(), QString("DEF24.P"));
        QVERIFY(shown(*wizard, "bNaprej"));
        // Choosing a company loads where it lives and which index kind its tables use, before
        // "bNaprej" is pressed.
        QVERIFY(session_->core.company.companyDir.ends_with("DEF24.P/"));
        QCOMPARE(session_->core.company.indexKind, IndexKind::Nsx);

        // The common entry is no company: there is nowhere to go on to.
        choose(*wizard, "SKUPNO    ");
        // Choosing the common entry hides "bNaprej" again, even after a company was chosen.
        QVERIFY(!shown(*wizard, "bNaprej"));

        // Another area: its list, nothing chosen.
        child<QComboBox>(*wizard, "ComboBox1")->setCurrentIndex(1);
        // The empty area lists only the common entry, nothing is selected, and the session's data
        // root moves to that area.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("SKUPNO    "));
        QCOMPARE(list->currentRow(), -1);
        QVERIFY(QString::fromStdString(session_->core.env.dataRoot).endsWith("PRAZNO/"));
    }

    void opensOnTheLastAreaAndCompanyUsed() {
        // The remembered area is put second, so opening on it cannot be mistaken for simply
        // opening on the first area.
        start({"prazno", "area"});
        books::buildDataRoot(root_ / "area", {books::CompanyOptions{}});
        IniFile global(root_ / "KVO.dbf");
        // Stores the second area and the company as last used; reloadGlobal() then makes the
        // session see them before the wizard is built.
        GlobalSettings::storeLastUsed(global, areaEntries(session_->core.env.areaList)[1],
                                      "ABC24._P");
        reloadGlobal();
        auto wizard = openWizard();
        QVERIFY(child<QComboBox>(*wizard, "ComboBox1")->currentText().endsWith("AREA/"));
        QCOMPARE(child<QLineEdit>(*wizard, "Edit1")->text(), QString("ABC24._P"));
        QCOMPARE(child<QListWidget>(*wizard, "ListBox1")->currentItem()->text(),
                 QString("ABC24._P"));
        QVERIFY(shown(*wizard, "bNaprej"));

        // A double click on a company goes on as "Naprej" does.
        wizard->ListBox1DblClick();
        // The double click loaded the company and moved to the second page.
        QCOMPARE(wizard->currentPage(), 1);
    }

    // Each row takes one thing the load needs away and gives the exact text of the box that
    // refuses the load.
    void refusedLoadsStayOnTheFirstPage_data() {
        QTest::addColumn<bool>("withPartners");
        QTest::addColumn<bool>("withTaxNumber");
        QTest::addColumn<QString>("message");
        QTest::newRow("no partner table")
            << false << true << QStringLiteral("Ne najdem podatkov o poslovnih partnerjih.");
        QTest::newRow("no tax number")
            << true << false << QStringLiteral("V programu SELUN vnesi davčno številko firme.!!!");
    }
    void refusedLoadsStayOnTheFirstPage() {
        QFETCH(bool, withPartners);
        QFETCH(bool, withTaxNumber);
        QFETCH(QString, message);
        start();
        books::CompanyOptions options;
        options.withTaxNumber = withTaxNumber;
        // The partner table, POPA, is left out of the books.
        if (!withPartners)
            options.omitTables = {"POPA"};
        books::buildDataRoot(root_ / "area", {options});
        auto wizard = openWizard();
        choose(*wizard, "ABC24._P");

        // The message box on the screen, answered as the user would.
        QString shownText;
        // The box is modal and would block click(), so the answer is arranged first; it records
        // the text and accepts as the user would. This wizard has no AnsweringUi, so the real box
        // appears.
        test::whenModal<QMessageBox>([&](QMessageBox* box) {
            shownText = box->text();
            box->accept();
        });
        child<QPushButton>(*wizard, "bNaprej")->click();
        QCOMPARE(shownText, message);
        // A refused load stays on the first page with the way forward still offered and no way to
        // the start.
        QCOMPARE(wizard->currentPage(), 0);
        QVERIFY(shown(*wizard, "bNaprej"));
        QVERIFY(!shown(*wizard, "bZacetek"));
    }

    void unreadableBooksAreShownAndTheWizardStays() {
        start();
        books::buildDataRoot(root_ / "area", {books::CompanyOptions{}});
        // The conversion table is overwritten with bytes that are not a table.
        std::ofstream(company() / "kvokonv.dbf", std::ios::binary) << "not a table";
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        choose(*wizard, "ABC24._P");
        child<QPushButton>(*wizard, "bNaprej")->click();
        QCOMPARE(wizard->currentPage(), 0);
        // Exactly one message, and it names the unreadable file.
        QCOMPARE(answers->messages.size(), std::size_t{1});
        QVERIFY2(answers->messages[0].find("kvokonv") != std::string::npos,
                 answers->messages[0].c_str());
        // "bNaprej" stays enabled, so another load can be tried.
        QVERIFY(child<QPushButton>(*wizard, "bNaprej")->isEnabled());
    }

    void wholeTransferThroughBothPhases() {
        start();
        buildBooksAndPackage();
        // Invoices are counted as live records of RACN.DBF, before and after each run.
        const std::uint32_t invoicesBefore = liveRecords(company() / "RACN.DBF");
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        // On the second page: back and to-start are offered, forward is not, BitBtn2 is disabled,
        // and the main button reads the package.
        QVERIFY(shown(*wizard, "bZacetek"));
        QVERIFY(shown(*wizard, "bNazaj"));
        QVERIFY(!shown(*wizard, "bNaprej"));
        QVERIFY(!child<QPushButton>(*wizard, "BitBtn2")->isEnabled());
        QCOMPARE(mainCaption(*wizard), QString("Beri podatke"));

        // First press: reads the package into the second phase, enabling BitBtn2, writing the log
        // header for the company and ending with the "Podatki so prebrani." message.
        wizard->BitBtn1Click();
        QCOMPARE(mainCaption(*wizard), QString("Dodaj podatke"));
        QVERIFY(child<QPushButton>(*wizard, "BitBtn2")->isEnabled());
        QVERIFY(shown(*wizard, "Memo1"));
        QVERIFY(child<QPlainTextEdit>(*wizard, "Memo1")
                    ->toPlainText()
                    .contains("Dodajanje podatkov za uporabnika ABC24._P"));
        QVERIFY(!answers->messages.empty());
        QVERIFY(
            QString::fromStdString(answers->messages.back()).startsWith("Podatki so prebrani."));

        // Second press: adds the documents, with each selection window accepted; the summary's
        // "Računi : 3" must match the three live invoices gained.
        wizard->BitBtn1Click();
        QVERIFY(answers->selections > 0);
        QVERIFY2(answers->summary.starts_with("Prenos podatkov je končan."),
                 answers->summary.c_str());
        QVERIFY(answers->summary.find("Računi : 3") != std::string::npos);
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore + 3);
        // Finished: only the way back to the start is left.
        QVERIFY(!shown(*wizard, "BitBtn1"));
        QVERIFY(!shown(*wizard, "bNazaj"));
        QVERIFY(!shown(*wizard, "bNaprej"));
        QVERIFY(shown(*wizard, "bZacetek"));
        QVERIFY(!child<QPushButton>(*wizard, "BitBtn2")->isEnabled());
        QVERIFY(hasFileStartingWith(root_ / "logs", "PRENOS_NAPAKE_"));
        // The area and the company are remembered for the next start.
        reloadGlobal();
        // The company last used is written to the global settings, which reloadGlobal() has just
        // read again.
        QCOMPARE(session_->global.userdir, std::string("ABC24._P"));

        // Back at the start the first page returns with a reading caption and the run counters are
        // set back to zero.
        child<QPushButton>(*wizard, "bZacetek")->click();
        QCOMPARE(wizard->currentPage(), 0);
        QVERIFY(shown(*wizard, "BitBtn1"));
        QCOMPARE(mainCaption(*wizard), QString("Beri podatke"));
        QVERIFY(!shown(*wizard, "bZacetek"));
        QVERIFY(!shown(*wizard, "bNaprej"));
        QCOMPARE(session_->core.run.counters[kInvoicesAdded], 0);

        // Chosen again, the same package adds nothing more.
        toStep2(*wizard);
        // Same package again: the summary reports no invoices and the live count stays three above
        // the start, so documents already added are not added twice.
        wizard->BitBtn1Click();
        wizard->BitBtn1Click();
        QVERIFY(answers->summary.find("Računi : 0") != std::string::npos);
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore + 3);
    }

    // The run log shows its last lines as the run goes, the status label is emptied once the
    // tables are indexed, and nothing the run shows makes the window leave its designed size.
    void theLogFollowsTheRunInAWindowOfItsDesignedSize() {
        start();
        buildBooksAndPackage();
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        // The window has its designed size before anything runs.
        QCOMPARE(wizard->size(), QSize(780, 624));
        toStep2(*wizard);
        auto* log = child<QPlainTextEdit>(*wizard, "Memo1");
        auto* status = child<QLabel>(*wizard, "lblStatus");
        // Pending events are processed first, so scrolling still queued lands before the scroll
        // bar is read.
        const auto atEnd = [log] {
            QApplication::processEvents();
            return log->verticalScrollBar()->value() == log->verticalScrollBar()->maximum();
        };

        wizard->BitBtn1Click();
        // A maximum above 0 means the log is longer than its view, so being at the end proves the
        // log scrolled.
        QVERIFY(log->verticalScrollBar()->maximum() > 0);
        QVERIFY(atEnd());
        // The status label is empty once the read has finished indexing the tables.
        QCOMPARE(status->text(), QString());
        // A 400-character status text, far wider than the window, must not resize it.
        answers->setStatusText(std::string(400, 'X'));
        QApplication::processEvents();
        QCOMPARE(wizard->size(), QSize(780, 624));

        wizard->BitBtn1Click();
        QVERIFY(atEnd());
        // The adding phase ends with the check totals in the log, still at the same size.
        QVERIFY(log->toPlainText().contains("Kontrolni seštevki prenosa"));
        QCOMPARE(wizard->size(), QSize(780, 624));
    }

    // The run on the screen's own windows, each answered as a user would: every selection
    // window cancelled, so nothing is added, while the progress bar moves through the steps.
    void onTheRealWindowsACancelledSelectionAddsNothing() {
        start();
        buildBooksAndPackage();
        const std::uint32_t invoicesBefore = liveRecords(company() / "RACN.DBF");
        const std::uint32_t receivedBefore = liveRecords(company() / "STRO.DBF");
        // No AnsweringUi here: the wizard shows its real windows and the answerer below answers
        // each one as it opens.
        auto wizard = openWizard();
        // Counts every value the progress bar takes during both phases.
        int progressSteps = 0;
        QObject::connect(child<QProgressBar>(*wizard, "ProgressBar1"), &QProgressBar::valueChanged,
                         [&](int) { ++progressSteps; });
        int selectionsCancelled = 0;
        QStringList boxes;
        kvo::gui::test::ModalAnswerer answerer([&](QWidget* window) {
            // Selection windows are counted and cancelled with "Preklic"; transaction-type windows
            // are saved with "Zapisi"; message boxes keep their text and are answered.
            if (qobject_cast<kvo::gui::Tfdodatno*>(window)) {
                ++selectionsCancelled;
                window->findChild<QPushButton*>("Preklic")->click();
            } else if (auto* types = qobject_cast<kvo::gui::Tfvprok2*>(window)) {
                types->findChild<QPushButton*>("Zapisi")->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(window)) {
                boxes << box->text();
                // Prefers Yes, then Ok, and otherwise presses the box's first button.
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                (yes ? yes : ok ? ok : box->buttons().front())->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
                // Any other dialog is rejected.
                dialog->reject();
            }
        });
        toStep2(*wizard);
        wizard->BitBtn1Click();
        QCOMPARE(mainCaption(*wizard), QString("Dodaj podatke"));
        wizard->BitBtn1Click();

        QVERIFY(selectionsCancelled > 0);
        QVERIFY(progressSteps > 0);
        // The last box must be the finished message; all the box texts are printed when it is not.
        QVERIFY2(!boxes.isEmpty() && boxes.back().startsWith("Prenos podatkov je kon"),
                 qPrintable(boxes.join(" | ")));
        // Every selection was cancelled, so neither invoices nor STRO.DBF gained a record.
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore);
        QCOMPARE(liveRecords(company() / "STRO.DBF"), receivedBefore);
        QVERIFY(shown(*wizard, "bZacetek"));
    }

    void aStoppedTransferIsTidiedBeforeTheLoadAndNamedInTheNextRunLog() {
        start();
        buildBooksAndPackage();
        // A .part log is left as if a run stopped after opening files.
        std::ofstream(root_ / "logs" / "PRENOS_20240101120000.part", std::ios::binary)
            << "Dodajanje podatkov za uporabnika ABC24._P\r\nOdpiranje datotek servisa ...\r\n";
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        // The load, done by the time the second page shows, has already written a .log of the same
        // name.
        QVERIFY(fs::exists(root_ / "logs" / "PRENOS_20240101120000.log"));
        wizard->BitBtn1Click();
        // The next run's log names that file.
        QVERIFY(child<QPlainTextEdit>(*wizard, "Memo1")
                    ->toPlainText()
                    .contains("Najden prekinjen prenos, dnevnik zapisan v "
                              "PRENOS_20240101120000.log."));
    }

    void cancelledSelectionAddsNothing() {
        start();
        buildBooksAndPackage();
        const std::uint32_t invoicesBefore = liveRecords(company() / "RACN.DBF");
        const std::uint32_t costsBefore = liveRecords(company() / "STRO.DBF");
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        // Every selection and statement window is now refused.
        answers->acceptSelection = false;
        toStep2(*wizard);
        wizard->BitBtn1Click();
        wizard->BitBtn1Click();
        QVERIFY(answers->selections > 0);
        // The run still ends with a summary, with no invoices, and both tables keep their counts.
        QVERIFY(answers->summary.find("Računi : 0") != std::string::npos);
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore);
        QCOMPARE(liveRecords(company() / "STRO.DBF"), costsBefore);
        QVERIFY(shown(*wizard, "bZacetek"));
    }

    void missingPackageLeavesTheWizardReadyToRead() {
        start();
        buildBooksAndPackage();
        // The settings still name the zip, but the file is gone.
        fs::remove(root_ / "paket.zip");
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        wizard->BitBtn1Click();
        // The read refuses with "Podatkov ne morem dodati." and the wizard stays in the reading
        // phase, ready to try again.
        QVERIFY(std::find(answers->messages.begin(), answers->messages.end(),
                          "Podatkov ne morem dodati.") != answers->messages.end());
        QCOMPARE(mainCaption(*wizard), QString("Beri podatke"));
        QVERIFY(shown(*wizard, "BitBtn1"));
        QVERIFY(shown(*wizard, "bNazaj"));
        QVERIFY(!child<QPushButton>(*wizard, "BitBtn2")->isEnabled());
    }

    // Once the package is read the menu is still there, and the conversion editor then
    // describes both partner codes and lets the service's partner be chosen with "?"; the
    // pair it adds is the one the adding phase uses.
    void conversionEditorAfterReadingChoosesAPartner() {
        start();
        buildBooksAndPackage();
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        // The settings item is in the main button's menu before reading and still there after.
        QVERIFY(menuItem(*wizard, "Nastavitev branja"));
        wizard->BitBtn1Click();
        QCOMPARE(mainCaption(*wizard), QString("Dodaj podatke"));
        QVERIFY(menuItem(*wizard, "Nastavitev branja"));
        // The conversion editor item is checked only after reading, where it must exist and be
        // enabled.
        QAction* editor = menuItem(*wizard, "Konverzijska tabela");
        QVERIFY(editor);
        QVERIFY(editor->isEnabled());

        // Held by shared pointers copied into the callback, so the texts it writes stay alive for
        // the checks after trigger() returns.
        auto sourceInfo = std::make_shared<QString>();
        auto destInfo = std::make_shared<QString>();
        // The editor is modal: in it "bVstavi" starts a row and the client's code 0002 is typed
        // in.
        test::whenModal<TFKonv>([sourceInfo, destInfo](TFKonv* w) {
            w->findChild<QPushButton*>("bVstavi")->click();
            QTest::keyClicks(w->findChild<QLineEdit*>("eIzSifre"), "0002");
            // Arranged before "bIzbira" opens the partner search, where typing the whole code 0102
            // chooses that partner.
            test::whenModal<TfIsciPopa>([](TfIsciPopa* search) {
                // A complete code chooses that partner and closes the search.
                QTest::keyClicks(search->findChild<QLineEdit*>("eSifra"), "0102");
            });
            w->findChild<QPushButton*>("bIzbira")->click();
            *sourceInfo = w->findChild<QLabel*>("lInfoIz")->text();
            *destInfo = w->findChild<QLabel*>("lInfoV")->text();
            // "bDodaj" adds the pair and the editor is accepted.
            w->findChild<QPushButton*>("bDodaj")->click();
            w->accept();
        });
        editor->trigger();
        // Both labels describe their partners; the client's has empty DS and MS, the service's has
        // a DS.
        QCOMPARE(*sourceInfo,
                 QString("DS: , MS: , \nMesarija Žnidaršič, Glavni trg 3, Novo mesto"));
        QCOMPARE(*destInfo,
                 QString("DS: 56781234, MS: , \nGradbeništvo Čuk s.p., Kidričeva 7, Kranj"));
        // The conversion table now maps POPA 0002 to 0102.
        QCOMPARE(session_->core.data.conversion().find("POPA", "0002"),
                 std::optional<std::string>("0102"));

        // The client's partner 0002 (no tax number to contradict the choice) is the service's
        // 0102 now: one partner fewer is added.
        wizard->BitBtn1Click();
        // The "\r" ends the number, so a count such as 10 would not match "Stranke: 1".
        QVERIFY2(answers->summary.find("Stranke: 1\r") != std::string::npos,
                 answers->summary.c_str());
    }

    // "Vrste prometov..." can be pressed while the run adds documents; the run shows the
    // transaction-type window at its next pause and goes on.
    void typeWindowDuringTheAddingPhase() {
        start();
        buildBooksAndPackage();
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        wizard->BitBtn1Click();
        // Type windows already shown while reading, so only the window the press opens is counted
        // later.
        const int windowsWhenRead = answers->typeWindows;
        auto* button = child<QPushButton>(*wizard, "BitBtn3");
        bool pressed = false;
        int windowsAtPress = -1;
        // The press arrives as a user's does: queued, and delivered while the run lets the
        // window repaint between two documents.
        QObject::connect(child<QPlainTextEdit>(*wizard, "Memo1"), &QPlainTextEdit::textChanged,
                         button, [&] {
                             // Acts once, and only after the log shows the invoice 240001 line.
                             if (pressed || !child<QPlainTextEdit>(*wizard, "Memo1")
                                                 ->toPlainText()
                                                 .contains("Dodan račun številka 240001"))
                                 return;
                             pressed = true;
                             // Queued, so the press is delivered when the run next lets events
                             // through, not inside textChanged.
                             QMetaObject::invokeMethod(
                                 button,
                                 [&] {
                                     // At the press the run is still busy and the button is
                                     // visible and enabled.
                                     QVERIFY(wizard->busy());
                                     QVERIFY(!button->isHidden());
                                     QVERIFY(button->isEnabled());
                                     windowsAtPress = answers->typeWindows;
                                     button->click();
                                 },
                                 Qt::QueuedConnection);
                         });
        wizard->BitBtn1Click();
        QVERIFY(pressed);
        // No type window opened between the read and the press.
        QCOMPARE(windowsAtPress, windowsWhenRead);
        // Exactly one more opened afterwards, and the run still added all three invoices.
        QCOMPARE(answers->typeWindows, windowsWhenRead + 1);
        QVERIFY2(answers->summary.find("Računi : 3") != std::string::npos,
                 answers->summary.c_str());
        // The button is hidden once the run is done.
        QVERIFY(!shown(*wizard, "BitBtn3"));
    }

    void trialTransferLeavesTheBooksAndReportsWhatItWouldAdd() {
        start();
        buildBooksAndPackage();
        const std::uint32_t invoicesBefore = liveRecords(company() / "RACN.DBF");
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        wizard->PoskusniPrenosClick();
        // The trial leaves the invoice count as it was, but the log carries the trial banner and
        // the summary counts what would be added.
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore);
        const QString memo = child<QPlainTextEdit>(*wizard, "Memo1")->toPlainText();
        QVERIFY2(memo.contains("POSKUSNI PRENOS"), qPrintable(memo));
        QVERIFY(answers->summary.find("Računi : 3") != std::string::npos);
        // The trial writes its own "POSKUS_PRENOS_" log and no "PRENOS_" log.
        QVERIFY(hasFileStartingWith(root_ / "logs", "POSKUS_PRENOS_"));
        QVERIFY(!hasFileStartingWith(root_ / "logs", "PRENOS_"));
        // The company is loaded from its own books again: the real transfer can follow.
        QVERIFY(QString::fromStdString(session_->core.company.companyDir)
                    .startsWith(QString::fromStdString(session_->core.env.dataRoot)));
        QVERIFY(!QString::fromStdString(session_->core.env.dataRoot).contains("POSKUS"));
        QCOMPARE(mainCaption(*wizard), QString("Beri podatke"));
        // A real transfer then adds the three invoices.
        wizard->BitBtn1Click();
        wizard->BitBtn1Click();
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore + 3);
    }

    void undoTakesTheLastTransferBack() {
        start();
        buildBooksAndPackage();
        const std::uint32_t invoicesBefore = liveRecords(company() / "RACN.DBF");
        AnsweringUi* answers = nullptr;
        auto wizard = openWizard(&answers);
        toStep2(*wizard);
        wizard->BitBtn1Click();
        wizard->BitBtn1Click();
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore + 3);
        // Back to the start and into the same company, so the undo runs from the second page.
        child<QPushButton>(*wizard, "bZacetek")->click();
        toStep2(*wizard);

        // Answered "no", the undo changes nothing.
        answers->yes = false;
        wizard->PreklicPrenosaClick();
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore + 3);

        answers->yes = true;
        // Answered yes, the three invoices are gone, the undo log is written and the wizard stays
        // on the second page.
        wizard->PreklicPrenosaClick();
        QCOMPARE(liveRecords(company() / "RACN.DBF"), invoicesBefore);
        QVERIFY(hasFileStartingWith(root_ / "logs", "PREKLIC_PRENOSA_"));
        QCOMPARE(wizard->currentPage(), 1);
    }

    void savedPositionIsKeptOnScreen_data() {
        // Each row pairs a saved frame with where it must be placed.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        // Primary 0..1919 x 0..1079 (work area above a 40 pixel task bar), second to its right.
        QTest::newRow("inside") << QRect(100, 100, 780, 624) << QRect(100, 100, 780, 624);
        // 3400 + 780 = 4180 is past the second monitor's right edge at 3840, so x becomes 3840 -
        // 780 = 3060.
        QTest::newRow("past the right edge")
            << QRect(3400, 100, 780, 624) << QRect(3840 - 780, 100, 780, 624);
        // 600 + 624 = 1224 is below the work area's bottom at 1040, so y becomes 1040 - 624 = 416.
        QTest::newRow("into the task bar")
            << QRect(100, 600, 780, 624) << QRect(100, 1040 - 624, 780, 624);
        // x 6000 is on no monitor, so the frame is centred in the primary work area: (1920 - 780)
        // / 2 = 570, (1040 - 624) / 2 = 208.
        QTest::newRow("on a monitor that is gone")
            << QRect(6000, 300, 780, 624) << QRect((1920 - 780) / 2, (1040 - 624) / 2, 780, 624);
    }
    void savedPositionIsKeptOnScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        // Each monitor is its full area and its work area; the second has no task bar, so the two
        // are equal.
        const QList<MonitorArea> monitors{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
                                          {QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}};
        QCOMPARE(placeAtSavedPosition(frame, monitors), placed);
    }

    // The documentation's pictures come from a whole run over the company: each window the
    // run opens is saved as it shows it (the selections with the client's documents, the
    // statements, the summary), and the settings show the company's own conversions.
    void picturesComeFromAWholeRun() {
        start();
        buildBooksAndPackage();
        IniFile settings(company() / "kvoini.dbf");
        // Sets the company's "KNZR" setting to "1" before the run.
        settings.writeString("Setup", "KNZR", "1");
        // The package is not where the settings say: the run asks for the file.
        settings.writeString("Setup", "imezipa", "drug.zip");
        QStringList saved;
        QString summary;
        int vproRows = -1;
        // Each window must be visible when saved; its name is kept, the summary box's text is
        // kept, and the rows in the "vprokonv" grid of TFNast_10 are counted, with -1 when that
        // grid is absent.
        ScreenshotSink sink{*session_, [&](QWidget* window, const QString& name) {
                                QVERIFY2(window->isVisible(), qPrintable(name));
                                saved << name;
                                if (auto* box = qobject_cast<QMessageBox*>(window);
                                    box && name == "povzetek")
                                    summary = box->text();
                                if (name == "TFNast_10") {
                                    auto* grid = window->findChild<QTableView*>("vprokonv");
                                    vproRows = grid ? grid->model()->rowCount() : -1;
                                }
                            }};
        // The run over the company returns 0.
        QCOMPARE(pictureRun(*session_, sink, "ABC24._P", root_ / "paket.zip", root_ / "logs"), 0);
        // Every listed picture must have been saved, and the names saved are printed when one is
        // absent.
        for (const char* name :
             {"wizard_korak1", "wizard_korak2", "izbira_paketa", "wizard_prebrano", "TFNast_10",
              "TFKonv_1", "tfdodatno_izdani", "podatki_stranke", "tfdodatno_prejeti",
              "podatki_stranke_2", "tfdodknzr", "povzetek", "wizard_konec", "o_programu"}) {
            QVERIFY2(saved.contains(name), qPrintable(name + QString(" in ") + saved.join(",")));
        }
        // The read screen is saved before the first selection window.
        QVERIFY(saved.indexOf("wizard_prebrano") < saved.indexOf("tfdodatno_izdani"));
        QVERIFY2(summary.contains("Računi : 3"), qPrintable(summary));
        QVERIFY(vproRows >= 0);  // the settings were shown over the company's caches
        // No top-level window may still be visible after the run.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
    }

    void closingRemembersThePosition() {
        start();
        auto wizard = openWizard();
        // Moved first, so the position stored is not the one the window opened at.
        wizard->move(123, 45);
        wizard->close();
        // Closing stores the position under "sc_left" and "sc_top", read back as the window's x
        // and y.
        QCOMPARE(session_->registry->readInt("sc_left"), std::optional<int>(wizard->x()));
        QCOMPARE(session_->registry->readInt("sc_top"), std::optional<int>(wizard->y()));
    }
};

}  // namespace kvo::gui

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because Q_OBJECT sits in this .cpp.
QTEST_MAIN(kvo::gui::WizardTest)
#include "wizard_test.moc"
