// The dialogs of an import run, each opened through its entry function as the Ui port opens it,
// edited and answered the way a user does.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "books/books_builder.h"
#include "gui/client_documents_window.h"
#include "gui/errors_window.h"
#include "gui/gui_session.h"
#include "gui/import_windows.h"
#include "gui/selection_window.h"
#include "gui/statement_selection_window.h"
#include "gui/transaction_type_choice_window.h"
#include "gui/transaction_types_window.h"
#include "gui/vat_tariff_dialog.h"
#include "gui_test_support.h"

using namespace kvo;
using namespace kvo::gui;

namespace {

// Runs `action` on the next modal window of type T, then closes that window if the action left
// it open (a failed check returns early), so a failure never leaves a test waiting.
template <typename T>
void drive(std::function<void(T*)> action) {
    // Every test arms its handlers before the call that opens the window, so the handler is
    // waiting when the window appears; drive calls nested inside an action catch the boxes that
    // window opens in turn.
    kvo::gui::test::whenModal<T>([action](T* window) {
        action(window);
        // The visibility check keeps an already answered window from being closed a second time.
        if (window->isVisible())
            window->close();
    });
}

xbase::Date day(int y, int m, int d) {
    return xbase::Date::fromYmd(y, m, d);
}

// Looks a control up by object name anywhere below the window; QLineEdit is the default because
// most checks read text fields. A missing name logs a warning and yields null, so the log names
// the control before the test stops on it.
template <typename T = QLineEdit>
T* field(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no widget %s", name);
    return widget;
}

void click(QWidget* window, const char* name) {
    // Going through QAbstractButton lets one helper press push buttons and tool buttons alike, and
    // click() emits the same signals a mouse press does.
    field<QAbstractButton>(window, name)->click();
}

// As the issued-invoice importer fills the window after an earlier transfer.
SelectionWindow issuedInvoices() {
    // The panel flags match the "issued invoices" row of the panel test: receipt and posting
    // hidden, the DUR panel and the client-documents button shown. The last transfer, number
    // 240041 of 1 March 2024, is shown read-only, while every range and the upper number form the
    // editable proposal.
    SelectionWindow w;
    w.caption = "Dodatna selekcija prenosa izdanih faktur";
    w.vrsta = 1;
    w.clientDocumentsButton = true;
    w.receiptPanel = false;
    w.postingPanel = false;
    w.durPanel = true;
    w.lastNumber = "240041";
    w.lastDate = day(2024, 3, 1);
    // All five ranges start as 2 to 15 March 2024, so every date field opens filled and the
    // clearing test can see each of them emptied.
    for (DateRange* r : {&w.document, &w.receipt, &w.posting, &w.vat, &w.dur})
        *r = DateRange{day(2024, 3, 2), day(2024, 3, 15)};
    // Only the upper number is proposed; fromNumber stays empty unless a test sets it.
    w.toNumber = "??????";
    return w;
}

// A from and a to for each of the five ranges, walked by the clearing test; od_datu and do_datu
// carry the document range and od_DUR and do_DUR the DUR range, as the OK test shows.
const char* const kDateFields[] = {"od_datu", "do_datu", "od_datp", "do_datp", "od_datk",
                                   "do_datk", "od_ddv",  "do_ddv",  "od_DUR",  "do_DUR"};

// A company's books open in the session, as during a run.
struct OpenBooks {
    // Removes any folder a crashed run left behind before building, so each test starts from
    // freshly built books. It also sets the company type code to "P" and opens every table, so
    // windows that read the books, such as the service-type choice, find them.
    explicit OpenBooks(GuiSession& s) : session(s) {
        root = std::filesystem::temp_directory_path() / "kvo-gui-import-windows";
        std::filesystem::remove_all(root);
        books::CompanyOptions company;
        // One default CompanyOptions yields one built company; front() takes its folder and kind.
        const auto built = books::buildDataRoot(root, {company}).front();
        session.core.company.typeCode = "P";
        session.core.data.setCompany(root, built.folder, built.kind);
        session.core.data.openAllTables();
    }
    // Tables are closed before the folder is deleted, so no open table is left on removed files.
    ~OpenBooks() {
        session.core.data.closeAllTables();
        std::filesystem::remove_all(root);
    }
    GuiSession& session;
    std::filesystem::path root;
};

// Row 0 is stored (novo false) with service type 01 and both accounts. Row 1 is new (novo true)
// with no service type and only sfpro. The tests tell the two apart by colour, by the side fields
// and by what a chosen type fills in.
std::vector<TransactionTypeRow> proposedTypes() {
    TransactionTypeRow stored;
    stored.vproiz = "01";
    stored.izopis = "Prodaja";
    stored.vprov = "01";
    stored.vopis = "Prodaja blaga";
    stored.novo = false;
    stored.sfpro = "7600";
    stored.vfpro = "760000";
    TransactionTypeRow fresh;
    fresh.vproiz = "05";
    fresh.izopis = "Izvoz";
    fresh.novo = true;
    fresh.sfpro = "7650";
    return {stored, fresh};
}

}  // namespace

class ImportWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // OK must copy every edited field back into the SelectionWindow and leave the unedited halves
    // as proposed.
    void selectionShowsWhatTheImporterFilledAndKeepsTheEditsOnOk() {
        SelectionWindow w = issuedInvoices();
        drive<Tfdodatno>([](Tfdodatno* d) {
            // The window shows the importer's caption and the last transfer, with dates as
            // dd.mm.yyyy and the last number read-only.
            QCOMPARE(d->windowTitle(), QString("Dodatna selekcija prenosa izdanih faktur"));
            QCOMPARE(field(d, "z_stev")->text(), QString("240041"));
            QCOMPARE(field(d, "z_datu")->text(), QString("01.03.2024"));
            QVERIFY(field(d, "z_stev")->isReadOnly());
            QCOMPARE(field(d, "od_datu")->text(), QString("02.03.2024"));
            QCOMPARE(field(d, "od_datu")->toolTip(), QString("Prazno polje: ni omejitve navzdol"));
            QCOMPARE(field(d, "do_stev")->toolTip(),
                     QString("Številka dokumenta v obliki LLnnnn\nPrazno polje: ni omejitve "
                             "navzgor"));
            // The start of the document range moves to 1 February, the DUR end is emptied, and
            // both number limits are typed.
            field(d, "od_datu")->setText("01.02.2024");
            field(d, "do_DUR")->clear();
            field(d, "od_stev")->setText("240010");
            field(d, "do_stev")->setText("240099");
            click(d, "VRedu");
        });
        GuiSession session;
        // chooseSelectionWindow returns true on VRedu; the dialog's handler was armed above,
        // before this blocking call.
        QVERIFY(chooseSelectionWindow(nullptr, session, w));
        QCOMPARE(w.document.from, day(2024, 2, 1));
        QCOMPARE(w.document.to, day(2024, 3, 15));
        // An emptied field comes back as an empty date, while the other half of the same range
        // keeps its proposal.
        QVERIFY(w.dur.to.empty());
        QCOMPARE(w.dur.from, day(2024, 3, 2));
        QCOMPARE(w.fromNumber, std::string("240010"));
        QCOMPARE(w.toNumber, std::string("240099"));
    }

    // One row per importer kind; documentPanel and numberPanel are expected visible in every row.
    void selectionPanelsFollowTheImporter_data() {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("posting");
        QTest::addColumn<bool>("dur");
        QTest::addColumn<bool>("clientButton");
        QTest::newRow("issued invoices") << false << false << true << true;
        QTest::newRow("received invoices") << true << true << false << true;
        QTest::newRow("other kinds") << false << false << false << false;
    }
    void selectionPanelsFollowTheImporter() {
        QFETCH(bool, receipt);
        QFETCH(bool, posting);
        QFETCH(bool, dur);
        QFETCH(bool, clientButton);
        SelectionWindow w = issuedInvoices();
        w.receiptPanel = receipt;
        w.postingPanel = posting;
        w.durPanel = dur;
        w.clientDocumentsButton = clientButton;
        // A supplier is given in every row, so whether PodatkiStranke shows depends only on
        // clientDocumentsButton.
        w.clientDocuments = [] { return ClientDocumentList{}; };
        // Built directly and shown without a modal loop. isVisible is false for every child of a
        // hidden window, so without show() the rows expecting false would pass whatever the panels
        // did.
        Tfdodatno d(w);
        d.show();
        QCOMPARE(field<QWidget>(&d, "receiptPanel")->isVisible(), receipt);
        QCOMPARE(field<QWidget>(&d, "postingPanel")->isVisible(), posting);
        QCOMPARE(field<QWidget>(&d, "durPanel")->isVisible(), dur);
        QCOMPARE(field<QWidget>(&d, "PodatkiStranke")->isVisible(), clientButton);
        QVERIFY(field<QWidget>(&d, "documentPanel")->isVisible());
        QVERIFY(field<QWidget>(&d, "numberPanel")->isVisible());
    }

    // Preklic must return false and leave both a date and the upper number as the importer
    // proposed, with the edits discarded.
    void selectionCancelKeepsTheProposal() {
        SelectionWindow w = issuedInvoices();
        drive<Tfdodatno>([](Tfdodatno* d) {
            field(d, "od_datu")->setText("01.01.2024");
            field(d, "do_stev")->setText("240001");
            click(d, "Preklic");
        });
        GuiSession session;
        QVERIFY(!chooseSelectionWindow(nullptr, session, w));
        QCOMPARE(w.document.from, day(2024, 3, 2));
        QCOMPARE(w.toNumber, std::string("??????"));
    }

    void clearingEmptiesEveryDateAndBothNumbers() {
        SelectionWindow w = issuedInvoices();
        // fromNumber is filled too, so the clear button is seen emptying both number limits.
        w.fromNumber = "240001";
        drive<Tfdodatno>([](Tfdodatno* d) {
            // BrisiDatume empties the ten date fields and both number limits, but not z_stev.
            click(d, "BrisiDatume");
            for (const char* name : kDateFields)
                QVERIFY2(field(d, name)->text().isEmpty(), name);
            QVERIFY(field(d, "od_stev")->text().isEmpty());
            QVERIFY(field(d, "do_stev")->text().isEmpty());
            QCOMPARE(field(d, "z_stev")->text(), QString("240041"));  // not a limit
            click(d, "VRedu");
        });
        GuiSession session;
        QVERIFY(chooseSelectionWindow(nullptr, session, w));
        // Every half of every range and both numbers come back empty after OK.
        for (const DateRange* r : {&w.document, &w.receipt, &w.posting, &w.vat, &w.dur}) {
            QVERIFY(r->from.empty());
            QVERIFY(r->to.empty());
        }
        QVERIFY(w.fromNumber.empty());
        QVERIFY(w.toNumber.empty());
    }

    // 31.02.2024 is no date, so OK warns, naming the field, and keeps the dialog open. 29.02.2024,
    // a leap day, is then accepted.
    void aWrongDateKeepsTheWindowOpen() {
        SelectionWindow w = issuedInvoices();
        bool warned = false;
        drive<Tfdodatno>([&warned](Tfdodatno* d) {
            field(d, "do_datu")->setText("31.02.2024");
            // Armed inside the dialog's handler, before VRedu, so it catches the warning box that
            // the first click opens.
            drive<QMessageBox>([&warned](QMessageBox* box) {
                warned = box->text().contains("Do datuma dokumenta");
                box->accept();
            });
            click(d, "VRedu");
            // The dialog is still visible after the refused OK, so the corrected date is entered
            // in the same window.
            QVERIFY(d->isVisible());
            field(d, "do_datu")->setText("29.02.2024");
            click(d, "VRedu");
        });
        GuiSession session;
        QVERIFY(chooseSelectionWindow(nullptr, session, w));
        QVERIFY(warned);
        QCOMPARE(w.document.to, day(2024, 2, 29));
    }

    // The client's documents are fetched through clientDocuments when PodatkiStranke is pressed.
    // They are shown in a grid whose header texts come from the column list, with a navigator over
    // the rows.
    void clientDocumentsListTheRowsWithANavigator() {
        SelectionWindow w = issuedInvoices();
        int asked = 0;
        // Counts calls, so the test can check that the supplier ran once, for the one press.
        w.clientDocuments = [&asked] {
            ++asked;
            ClientDocumentList list;
            list.caption = "Računi, ki jih je poslala stranka";
            list.columns = {{"RACNCTRL", "Št.rač."}, {"RACNZNES", "Znesek"}};
            list.rows = {{"240042", "10.00"}, {"240043", "20.00"}, {"240044", "30.00"}};
            return list;
        };
        QString caption;
        int lastRow = -1;
        QString lastNumber;
        drive<Tfdodatno>([&](Tfdodatno* d) {
            // Armed before PodatkiStranke, so it receives the documents window that the press
            // opens.
            drive<ClientDocumentsWindow>([&](ClientDocumentsWindow* list) {
                caption = list->windowTitle();
                auto* grid = field<QTableWidget>(list, "grid");
                QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Št.rač."));
                // The navigator's "last" makes row 2 of the three current, whose first cell is
                // 240044.
                click(list, "last");
                lastRow = grid->currentRow();
                lastNumber = grid->item(lastRow, 0)->text();
                list->close();
            });
            click(d, "PodatkiStranke");
            // Cancelling afterwards shows that the documents window does not answer the selection;
            // the entry function returns false.
            click(d, "Preklic");
        });
        GuiSession session;
        QVERIFY(!chooseSelectionWindow(nullptr, session, w));
        QCOMPARE(asked, 1);
        QCOMPARE(caption, QString("Računi, ki jih je poslala stranka"));
        QCOMPARE(lastRow, 2);
        QCOMPARE(lastNumber, QString("240044"));
    }

    // Amounts read from the client's tables stand right, with a decimal comma, as every
    // other window shows them; the other columns keep their texts.
    void amountsInTheListsStandRightWithADecimalComma() {
        ClientDocumentList list;
        list.caption = "Računi, ki jih je poslala stranka";
        // The third member marks Znesek as an amount column; RACNCTRL, without it, stays plain
        // text.
        list.columns = {{"RACNCTRL", "Št.rač."}, {"RACNZNES", "Znesek", true}};
        // 1464.00 becomes 1.464,00 and -20.50 becomes -20,50; an empty amount stays empty rather
        // than showing 0,00.
        list.rows = {{"240042", "1464.00"}, {"240043", "-20.50"}, {"240044", ""}};
        ClientDocumentsWindow documents(list);
        auto* grid = field<QTableWidget>(&documents, "grid");
        // Masks the alignment down to its horizontal part, so a vertical flag set alongside does
        // not affect the comparison.
        const auto horizontal = [grid](int r, int c) {
            return Qt::Alignment(grid->item(r, c)->textAlignment()) & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(grid->item(0, 1)->text(), QString("1.464,00"));
        QCOMPARE(grid->item(1, 1)->text(), QString("-20,50"));
        QCOMPARE(grid->item(2, 1)->text(), QString());
        QCOMPARE(horizontal(0, 1), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(grid->item(0, 0)->text(), QString("240042"));
        QVERIFY(horizontal(0, 0) != Qt::Alignment(Qt::AlignRight));

        // Tfddv formats its rate column the same way and adds a percent sign, so 1222.5 shows as
        // 1.222,50 %.
        Tfddv tariffs({"9981", 22, "DDV 22 %"}, {{{"9981", 1222.5, "DDV"}, "0101", "", ""}},
                      "9981");
        auto* rates = field<QTableWidget>(&tariffs, "DBGrid1");
        QCOMPARE(rates->item(0, 1)->text(), QString("1.222,50 %"));
        QCOMPARE(Qt::Alignment(rates->item(0, 1)->textAlignment()) & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignRight));
    }

    void anUnreadableClientTableIsReportedAndTheWindowStays() {
        SelectionWindow w = issuedInvoices();
        // A supplier that throws stands for a client table that cannot be read.
        w.clientDocuments = []() -> ClientDocumentList {
            throw std::runtime_error("racn.dbf: cannot read record 3");
        };
        QString shown;
        drive<Tfdodatno>([&shown](Tfdodatno* d) {
            // The box shows the exception's text unchanged; the selection window stays open and
            // VRedu still answers it.
            drive<QMessageBox>([&shown](QMessageBox* box) {
                shown = box->text();
                box->accept();
            });
            click(d, "PodatkiStranke");
            QVERIFY(d->isVisible());
            click(d, "VRedu");
        });
        GuiSession session;
        QVERIFY(chooseSelectionWindow(nullptr, session, w));
        QCOMPARE(shown, QString("racn.dbf: cannot read record 3"));
    }

    // The same StatementSelection goes through Preklic and then VRedu, with the same edits each
    // time.
    void statementSelectionKeepsTheChoicesOnOkOnly() {
        StatementSelection s;
        s.accounts = {{true, "0", "NLB d.d.", "SI56 0110-0000-0000-123", "5601 1000 0000 0012 3"},
                      {true, "1", "Nova KBM", "SI56 0451-1000-1234-567", "5604 5110 0012 3456 7"},
                      {true, "B", "Gotovinska blagajna", "", ""}};
        s.dates = DateRange{day(2024, 2, 28), day(2024, 3, 15)};
        // Copy of the proposal, compared against after the cancelled pass.
        const StatementSelection proposed = s;
        // false comes first, so the OK pass starts from the proposal as restored by cancel.
        for (const bool ok : {false, true}) {
            drive<TfDodKnzr>([ok](TfDodKnzr* d) {
                QCOMPARE(d->windowTitle(), QString("Dodatna selekcija"));
                auto* grid = field<QTableWidget>(d, "grid");
                // Column 1 of the first account reads "Z" although its code is "0". Column 3 shows
                // the account's last string, and column 0 holds one check box per account, all
                // checked at first.
                QCOMPARE(grid->item(0, 1)->text(), QString("Z"));
                QCOMPARE(grid->item(1, 3)->text(), QString("5604 5110 0012 3456 7"));
                QCOMPARE(grid->item(1, 0)->checkState(), Qt::Checked);
                grid->item(1, 0)->setCheckState(Qt::Unchecked);
                field(d, "OdDatuma")->clear();
                field(d, "DoDatuma")->setText("10.03.2024");
                // The edits uncheck the second account, empty the start date and set the end to 10
                // March.
                click(d, ok ? "VRedu" : "Preklic");
            });
            QCOMPARE(chooseStatementsWindow(nullptr, s), ok);
            if (!ok) {
                QVERIFY(s.accounts[1].sel);
                QCOMPARE(s.dates.from, proposed.dates.from);
            }
        }
        // After the OK pass only the second account is unchecked, the start date is empty and the
        // end is 10.03.2024.
        QVERIFY(s.accounts[0].sel);
        QVERIFY(!s.accounts[1].sel);
        QVERIFY(s.accounts[2].sel);
        QVERIFY(s.dates.from.empty());
        QCOMPARE(s.dates.to, day(2024, 3, 10));
    }

    // Tfvprok2 gets the rows and an empty second argument. It colours new rows red in every
    // column, checks column 4 for them, and mirrors the current row's accounts into the sfpro and
    // vfpro fields.
    void newTransactionTypesAreRedAndTheAccountsFollowTheRow() {
        std::vector<TransactionTypeRow> rows = proposedTypes();
        Tfvprok2 d(rows, {});
        auto* grid = field<QTableWidget>(&d, "grid");
        QCOMPARE(d.windowTitle(), QString("Konverzijska tabela za vrste prometov"));
        for (int c = 0; c < grid->columnCount(); ++c) {
            QCOMPARE(grid->item(0, c)->foreground().color(), QColor(Qt::black));
            QCOMPARE(grid->item(1, c)->foreground().color(), QColor(Qt::red));
        }
        QCOMPARE(grid->item(1, 4)->checkState(), Qt::Checked);
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(field(&d, "sfpro")->text(), QString("7600"));
        QCOMPARE(field(&d, "vfpro")->text(), QString("760000"));
        // next moves to row 1, whose sfpro is 7650 and whose vfpro is empty, and the side fields
        // follow it.
        click(&d, "next");
        QCOMPARE(field(&d, "sfpro")->text(), QString("7650"));
        QVERIFY(field(&d, "vfpro")->text().isEmpty());
    }

    void theChosenServiceTypeLandsInTheRowAndIsWritten() {
        GuiSession session;
        // The books are needed because the choice window lists the company's transaction types
        // from them.
        OpenBooks books(session);
        std::vector<TransactionTypeRow> rows = proposedTypes();
        // Collects the codes the choice window lists; they are checked after the run.
        QStringList offered;
        drive<Tfvprok2>([&offered](Tfvprok2* d) {
            auto* grid = field<QTableWidget>(d, "grid");
            drive<TfIzbiraVP>([&offered](TfIzbiraVP* choice) {
                QCOMPARE(choice->windowTitle(), QString("Izbira vrste prometa"));
                auto* list = field<QTableWidget>(choice, "grid");
                for (int r = 0; r < list->rowCount(); ++r)
                    offered << list->item(r, 0)->text();
                // Selects whichever row holds 03 by its position in the collected list.
                list->setCurrentCell(offered.indexOf("03"), 0);
                click(choice, "VRedu");
            });
            // The choice button sits in the cell widget of row 1, column 2; its click opens
            // TfIzbiraVP, which is answered above.
            grid->cellWidget(1, 2)->findChild<QToolButton*>("izbiraVP")->click();
            // Choosing 03 writes the code and its text into columns 2 and 3 and sets the vfpro
            // side field to 763000.
            QCOMPARE(grid->item(1, 2)->text(), QString("03"));
            QCOMPARE(grid->item(1, 3)->text(), QString("Prodaja v EU"));
            QCOMPARE(field(d, "vfpro")->text(), QString("763000"));
            click(d, "Zapisi");
        });
        // Zapisi makes the entry function return true and copy the rows back. Row 1 gets the code,
        // the text, vfpro and also vmpro 121000, which the test never reads from the window; row 0
        // keeps 01.
        QVERIFY(editTransactionTypesWindow(nullptr, session, rows));
        // The company's transaction types only: no document types, no other firm kind.
        QCOMPARE(offered, QStringList({"01", "02", "03", "10", "11"}));
        QCOMPARE(rows[1].vprov, std::string("03"));
        QCOMPARE(rows[1].vopis, std::string("Prodaja v EU"));
        QCOMPARE(rows[1].vfpro, std::string("763000"));
        QCOMPARE(rows[1].vmpro, std::string("121000"));
        QCOMPARE(rows[0].vprov, std::string("01"));
    }

    void notWritingLeavesTheRowsAsProposed() {
        GuiSession session;
        OpenBooks books(session);
        std::vector<TransactionTypeRow> rows = proposedTypes();
        drive<Tfvprok2>([](Tfvprok2* d) {
            drive<TfIzbiraVP>([](TfIzbiraVP* choice) {
                // Opened on the row's current service type.
                QCOMPARE(field<QTableWidget>(choice, "grid")->currentRow(), 0);
                click(choice, "VRedu");
            });
            // Calls izberiVrstoPrometa(1) directly instead of pressing the cell's button. The
            // choice lands in the grid, but NeZapisi makes the entry function return false and
            // leaves the caller's row 1 without a service type.
            d->izberiVrstoPrometa(1);
            QCOMPARE(field<QTableWidget>(d, "grid")->item(1, 2)->text(), QString("01"));
            click(d, "NeZapisi");
        });
        QVERIFY(!editTransactionTypesWindow(nullptr, session, rows));
        QVERIFY(rows[1].vprov.empty());
        QVERIFY(rows[1].vopis.empty());
    }

    // showErrorsWindow joins the messages with newlines into one read-only text without line
    // wrapping. The window is captioned for import errors and closed by Zapri.
    void errorsAreShownLineByLineWithoutWrapping() {
        QString caption, text;
        bool readOnly = false, wraps = true;
        drive<TfPrikazNapak>([&](TfPrikazNapak* d) {
            caption = d->windowTitle();
            auto* memo = d->findChild<QPlainTextEdit*>();
            text = memo->toPlainText();
            readOnly = memo->isReadOnly();
            wraps = memo->lineWrapMode() != QPlainTextEdit::NoWrap;
            // The & marks Z as the button's mnemonic.
            QCOMPARE(field<QPushButton>(d, "Zapri")->text(), QString("&Zapri"));
            click(d, "Zapri");
        });
        showErrorsWindow(nullptr, {"NAPAKA! Račun 240044 je že prenesen.", "Druga napaka"});
        QCOMPARE(caption, QString("Napake pri uvozu podatkov"));
        QCOMPARE(text, QString("NAPAKA! Račun 240044 je že prenesen.\nDruga napaka"));
        QVERIFY(readOnly);
        QVERIFY(!wraps);
    }
};

QTEST_MAIN(ImportWindowsTest)
#include "import_windows_test.moc"
