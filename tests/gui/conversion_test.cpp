// The conversion-table editor and the partner search, driven as a user drives them: the search
// closing on a typed code and moving with typed names, pairs of a kind shown, changed, deleted,
// added and exported, with the table's index still right afterwards.

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "books/books_builder.h"
#include "books/package_archive.h"
#include "gui/conversion_editor_window.h"
#include "gui/conversion_windows.h"
#include "gui/gui_session.h"
#include "gui/partner_search_window.h"
#include "gui/screenshots.h"
#include "gui_test_support.h"

using kvo::gui::GuiSession;
using kvo::gui::TfIsciPopa;
using kvo::gui::TFKonv;
using kvo::gui::test::whenModal;
namespace fs = std::filesystem;

namespace {

// The conversion table's pairs by kind and source, read straight from the file.
std::map<std::string, std::string> pairsOf(const fs::path& dbf, const std::string& kind) {
    // Opens read-only with Windows-1250, the conversion table's code page, so texts read back as
    // they were stored.
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    options.codePage = xbase::CodePage::Cp1250;
    auto table = xbase::DbfTable::open(dbf, options);
    std::map<std::string, std::string> out;
    // Walks every record in file order; a later record with the same kind and source overwrites an
    // earlier one in the map.
    for (table->goTop(); !table->eof(); table->next()) {
        if (table->getText(table->fieldPos("KVOCTRL")) == kind)
            out[table->getText(table->fieldPos("KVOSOUR"))] =
                table->getText(table->fieldPos("KVODEST"));
    }
    return out;
}

template <typename T>
T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    // qFatal ends the whole process, so a renamed control stops the run instead of failing later
    // on a null pointer.
    if (found == nullptr)
        qFatal("no control %s", name);
    return found;
}

// Replaces a field's text as typing does.
void typeInto(QLineEdit* field, const QString& text) {
    // Selecting all first makes the typed keys replace the old text; for empty text, one Backspace
    // deletes the selection and leaves the field empty.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Drives the next modal window of type T and closes it afterwards if the action did not, so a
// failed check inside the action ends the test instead of leaving the window waiting.
template <typename T>
void drive(std::function<void(T*)> action) {
    // The action is captured by value because it runs later, from the event loop that the modal
    // window's exec() spins.
    whenModal<T>([action](T* w) {
        action(w);
        // Rejecting lets exec() return, so the call that opened the window goes on.
        if (w->isVisible())
            w->reject();
    });
}

// Collects the display text of one column, row by row, for whole-grid comparisons.
QStringList column(QTableWidget* grid, int col) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, col)->text();
    return out;
}

}  // namespace

// Every test gets a fresh data root, company and session from init() and gives them up in
// cleanup().
class ConversionWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // The process id in the folder name keeps concurrent runs apart.
        root = fs::temp_directory_path() /
               ("kvo-gui-konv-" + std::to_string(QCoreApplication::applicationPid()));
        // Removes what a failed earlier run left, since cleanup keeps the folder after a failure.
        fs::remove_all(root);
        company = kvo::books::buildDataRoot(root / "area", {{}}).front();
        session = std::make_unique<GuiSession>();
        session->core.data.setCompany(root / "area", company.folder, company.kind);
        session->core.env.tempDir = root / "tmp";
        fs::create_directories(root / "tmp");
        // Seeds the conversion table with one partner pair and three invoice pairs, then closes it
        // so each window opens it itself.
        kvo::ConversionTable& konv = session->core.data.conversion();
        konv.open(company.folder, company.kind);
        konv.addCode("POPA", "C7 ", "0102");
        // n + 4 points at the last two digits, so 240001 maps to 240101, 240002 to 240102 and
        // 240003 to 240103.
        for (const char* n : {"240001", "240002", "240003"})
            konv.addDocument("RACN", n, std::string("2401") + (n + 4),
                             xbase::Date::fromYmd(2024, 1, 5));
        konv.close();
    }
    void cleanup() {
        session->core.data.closeAllTables();
        session.reset();
        // A failing test keeps its files for inspection.
        if (!QTest::currentTestFailed())
            fs::remove_all(root);
    }

    void searchClosesOnATypedCompleteCode() {
        // The partner search reads the service's partner table, which must be open; the test of
        // the choice button shows the message otherwise.
        session->core.data.openAllTables();
        // Queued before the call, because searchPartnerWindow blocks inside the modal window.
        drive<TfIsciPopa>([](TfIsciPopa* w) {
            QCOMPARE(w->windowTitle(), QString("Poslovni partnerji"));
            // Typing a complete existing code closes the search with that code.
            QTest::keyClicks(child<QLineEdit>(w, "eSifra"), "0103");
        });
        const auto chosen =
            kvo::gui::searchPartnerWindow(nullptr, *session, {"Pomoč", "Originalni naziv"});
        QCOMPARE(chosen, std::optional<std::string>("0103"));
    }

    void searchMovesWithTypedTextAndAddsOnDodajStranko() {
        session->core.data.openAllTables();
        drive<TfIsciPopa>([](TfIsciPopa* w) {
            auto* grid = child<QTableWidget>(w, "grid");
            // Rows are not listed in code order; typed letters then move the current row by name.
            QCOMPARE(column(grid, 0), (QStringList{"0104", "0102", "0103", "0101"}));
            QTest::keyClicks(child<QLineEdit>(w, "eSifra"), "gra");
            QCOMPARE(grid->item(grid->currentRow(), 0)->text(), QString("0102"));
            QTest::keyClicks(child<QLineEdit>(w, "eSifra"), "X");  // "grax": after "Gradbeništvo"
            QCOMPARE(grid->item(grid->currentRow(), 0)->text(), QString("0103"));
            // A clicked row is chosen, but "Dodaj stranko" drops the choice.
            emit grid->cellClicked(0, 0);
            auto* cancel = child<QPushButton>(w, "bPreklic");
            QCOMPARE(cancel->text(), QString("Dodaj stranko"));
            // The cancel button carries the "Dodaj stranko" label here, and pressing it returns no
            // code even though a row was clicked.
            cancel->click();
        });
        QCOMPARE(kvo::gui::searchPartnerWindow(nullptr, *session, {}), std::nullopt);

        drive<TfIsciPopa>([](TfIsciPopa* w) {
            emit child<QTableWidget>(w, "grid")->cellClicked(0, 0);
            // A clicked row confirmed with the OK button is returned: row 0 holds 0104.
            child<QPushButton>(w, "bVRedu")->click();
        });
        QCOMPARE(kvo::gui::searchPartnerWindow(nullptr, *session, {}),
                 std::optional<std::string>("0104"));
    }

    void editorChangesDeletesAndAddsPairsOfAKind() {
        drive<TFKonv>([](TFKonv* w) {
            auto* tabs = child<QTabBar>(w, "tabs");
            auto* grid = child<QTableWidget>(w, "grid");
            auto* source = child<QLineEdit>(w, "eIzSifre");
            auto* dest = child<QLineEdit>(w, "eVSifro");
            auto* save = child<QPushButton>(w, "bShrani");
            // The editor opens on the partner tab; the stored source "C7 " is shown without its
            // trailing space.
            QCOMPARE(column(grid, 0), QStringList{"C7"});
            // The partner-choice button is shown on the partner tab and hidden on the invoice tab.
            QVERIFY(child<QPushButton>(w, "bIzbira")->isVisibleTo(w));

            tabs->setCurrentIndex(2);  // "Računi"
            QCOMPARE(tabs->tabText(2), QString("Računi"));
            QVERIFY(!child<QPushButton>(w, "bIzbira")->isVisibleTo(w));
            QCOMPARE(column(grid, 0), (QStringList{"240001", "240002", "240003"}));
            // The third column shows the pair's date, 2024-01-05, as dd.mm.yyyy.
            QCOMPARE(grid->item(0, 2)->text(), QString("05.01.2024"));
            // The first row is current, so the source field holds its code.
            QCOMPARE(source->text(), QString("240001"));
            QVERIFY(!save->isEnabled());
            typeInto(dest, "240199");
            QVERIFY(save->isEnabled());
            typeInto(dest, "");
            QVERIFY(!save->isEnabled());  // both fields must hold text
            typeInto(dest, "240199");
            save->click();
            // Saving replaced only the first pair's destination, 240101 becoming 240199.
            QCOMPARE(column(grid, 1), (QStringList{"240199", "240102", "240103"}));
            // A code changed in the grid itself is saved at once; an emptied one comes back.
            grid->item(2, 1)->setText("240177");
            // QTRY_COMPARE polls until the grid shows the edited code as saved.
            QTRY_COMPARE(column(grid, 1), (QStringList{"240199", "240102", "240177"}));
            grid->item(2, 0)->setText("");
            // An emptied source is refused and the grid shows 240003 again.
            QTRY_COMPARE(column(grid, 0), (QStringList{"240001", "240002", "240003"}));

            grid->setCurrentCell(1, 0);
            whenModal<QMessageBox>(
                [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
            // The confirmation box is answered Yes, so the second pair, 240002, is deleted.
            child<QPushButton>(w, "bBrisi")->click();
            QCOMPARE(column(grid, 0), (QStringList{"240001", "240003"}));
            // Ctrl+Del in the grid asks the same question; "No" keeps the pair.
            QCOMPARE(source->text(), QString("240003"));  // the next pair takes its place
            // Shared so the flag outlives the lambda held by the polling timer.
            auto asked = std::make_shared<bool>(false);
            whenModal<QMessageBox>([asked](QMessageBox* box) {
                *asked = true;
                box->button(QMessageBox::No)->click();
            });
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            QVERIFY(*asked);
            // Answering No leaves both remaining pairs.
            QCOMPARE(grid->rowCount(), 2);

            tabs->setCurrentIndex(8);  // "Materiali"
            QCOMPARE(grid->rowCount(), 0);
            // On the empty Materiali tab, bVstavi starts a new pair; bDodaj is enabled only once
            // source and destination both hold text.
            child<QPushButton>(w, "bVstavi")->click();
            auto* add = child<QPushButton>(w, "bDodaj");
            typeInto(source, "M-1");
            QVERIFY(!add->isEnabled());
            typeInto(dest, "000042");
            QVERIFY(add->isEnabled());
            add->click();
            QCOMPARE(column(grid, 0), QStringList{"M-1"});
            QVERIFY(!add->isEnabled());
        });
        // Blocks until the queued action ends and the window is closed.
        kvo::gui::openConversionEditor(nullptr, *session);
        // The editor closes the conversion table it opened itself, unlike the case where the run's
        // tables are open.
        QVERIFY(!session->core.data.conversion().isOpen());
        const fs::path dbf = company.folder / "kvokonv.dbf";
        QCOMPARE(pairsOf(dbf, "RACN"),
                 (std::map<std::string, std::string>{{"240001", "240199"}, {"240003", "240177"}}));
        QCOMPARE(pairsOf(dbf, "MATE"), (std::map<std::string, std::string>{{"M-1", "000042"}}));
        // Every tag of the index still holds exactly the keys of the records.
        const std::string ext = company.kind == kvo::IndexKind::Cdx ? "cdx" : "nsx";
        // Runs the xbase tool's verify command on the table and its index; exit status 0 is the
        // pass, and the output is discarded.
        const std::string command = "'" + std::string(KVO_BINARY_DIR) +
                                    "/src/xbase/tool/xbase-tool' verify '" + dbf.string() +
                                    "' --index '" + (company.folder / ("kvokonv." + ext)).string() +
                                    "' --kind " + ext + " > /dev/null";
        QCOMPARE(std::system(command.c_str()), 0);
    }

    // All nine tabs are seen at once: none is pushed behind the tab bar's scroll arrows.
    void theNineTabsFitTheWindow() {
        // Shown directly rather than modally, so the tab geometry can be read after one pass of
        // the event loop.
        TFKonv w(*session, nullptr);
        w.show();
        QApplication::processEvents();
        auto* tabs = child<QTabBar>(&w, "tabs");
        QCOMPARE(tabs->count(), 9);
        for (int i = 0; i < tabs->count(); ++i) {
            // Every tab must end inside the bar and be at least as wide as its text, so no tab is
            // clipped or hidden.
            QVERIFY2(tabs->tabRect(i).right() < tabs->width(), qPrintable(tabs->tabText(i)));
            QVERIFY2(
                tabs->tabRect(i).width() >= tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                qPrintable(tabs->tabText(i)));
        }
    }

    void partnerLinesAndChoiceNeedTheServicesPartners() {
        drive<TFKonv>([](TFKonv* w) {
            whenModal<QMessageBox>([](QMessageBox* box) {
                QCOMPARE(box->text(), QString("Najprej preberi podatke!"));
                box->button(QMessageBox::Ok)->click();
            });
            child<QPushButton>(w, "bIzbira")->click();
        });
        // Without the service tables open, the choice button only shows "Najprej preberi
        // podatke!".
        kvo::gui::openConversionEditor(nullptr, *session);

        session->core.data.openAllTables();
        drive<TFKonv>([](TFKonv* w) {
            auto* dest = child<QLineEdit>(w, "eVSifro");
            auto* info = child<QLabel>(w, "lInfoV");
            // A complete partner code fills the info label with that partner's numbers and
            // address; the partial "01" clears it.
            typeInto(dest, "0101");
            QCOMPARE(info->text(), QString("DS: SI45678912, MS: 1234567000, \nTrgovina Lipa "
                                           "d.o.o., Dunajska 101, Ljubljana"));
            typeInto(dest, "01");
            QCOMPARE(info->text(), QString());
            // The search opens with the destination text already typed and a plain "Preklic"
            // cancel button; typing "04" completes 0104 and closes it.
            drive<TfIsciPopa>([](TfIsciPopa* search) {
                QCOMPARE(child<QLineEdit>(search, "eSifra")->text(), QString("01"));
                QCOMPARE(child<QPushButton>(search, "bPreklic")->text(), QString("Preklic"));
                QTest::keyClicks(child<QLineEdit>(search, "eSifra"), "04");
            });
            child<QPushButton>(w, "bIzbira")->click();
            QCOMPARE(child<QTableWidget>(w, "grid")->item(0, 1)->text(), QString("0104"));
            QCOMPARE(dest->text(), QString("0104"));
        });
        kvo::gui::openConversionEditor(nullptr, *session);
        QVERIFY(session->core.data.conversion().isOpen());  // the run's table stays open
        // The choice was saved under the partner kind and the stored source "C7 ", with its space.
        QCOMPARE(session->core.data.conversion().find("POPA", "C7 "),
                 std::optional<std::string>("0104"));
    }

    void exportWritesTheShownPairsAndOpensTheFile() {
        QUrl opened;
        drive<TFKonv>([&opened](TFKonv* w) {
            // Replacing the window's URL opener records the file instead of starting an outside
            // program.
            w->openUrl = [&opened](const QUrl& url) {
                opened = url;
                return true;
            };
            child<QTabBar>(w, "tabs")->setCurrentIndex(2);
            QCOMPARE(child<QPushButton>(w, "bIzvoz")->toolTip(), QString("Izvoz v Excel"));
            child<QPushButton>(w, "bIzvoz")->click();
        });
        kvo::gui::openConversionEditor(nullptr, *session);
        // The export is written to the session's temporary directory as euvoz.xlsx.
        const fs::path file = root / "tmp" / "euvoz.xlsx";
        QCOMPARE(opened, QUrl::fromLocalFile(QString::fromStdString(file.string())));
        // Reads the first worksheet's XML out of the xlsx archive to check the header and the
        // invoice codes shown.
        const std::string sheet = kvo::books::zipMember(file, "xl/worksheets/sheet1.xml");
        for (const char* text : {"Iz šifre", "240001", "240102", "240003"})
            QVERIFY2(sheet.find(text) != std::string::npos, text);
        QVERIFY(sheet.find("C7") == std::string::npos);  // only the shown kind
    }

    void aTableHeldElsewhereIsReportedAndNoEditorOpens() {
        // Another program has the conversion table open, so it cannot be rebuilt.
        xbase::DbfOptions options;
        // Opened read-write with the lock family that matches the company's index kind, and held
        // in other for the whole call, so the editor finds the table in use.
        options.mode = xbase::OpenMode::ReadWrite;
        options.family =
            company.kind == kvo::IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
        auto other = xbase::DbfTable::open(company.folder / "kvokonv.dbf", options);
        auto reported = std::make_shared<QString>();
        whenModal<QMessageBox>([reported](QMessageBox* box) {
            *reported = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        kvo::gui::openConversionEditor(nullptr, *session);
        // The message must name the table file, whatever its case.
        QVERIFY2(reported->contains("kvokonv.dbf", Qt::CaseInsensitive), qPrintable(*reported));
        QVERIFY(!session->core.data.conversion().isOpen());
    }

    void screenshotsShowEveryTabAndTheSearch() {
        QStringList names;
        // The sink records each picture's name and checks that its window is visible at that
        // moment.
        kvo::gui::ScreenshotSink sink{*session, [&names](QWidget* window, const QString& name) {
                                          QVERIFY(window->isVisible());
                                          names << name;
                                      }};
        kvo::gui::screenshotConversionWindows(sink);
        // Ten pictures: the nine tabs, TFKonv_1 first, and the partner search last.
        QCOMPARE(names.size(), 10);
        QCOMPARE(names.front(), QString("TFKonv_1"));
        QCOMPARE(names.back(), QString("TfIsciPopa"));
        // The tables the pictures needed are closed again.
        QVERIFY(!session->core.data.isOpen(kvo::BookTable::Popa));
        QVERIFY(!session->core.data.conversion().isOpen());
    }

  private:
    fs::path root;
    kvo::books::BuiltCompany company;
    std::unique_ptr<GuiSession> session;
};

// QTEST_MAIN builds the application and runs each private slot, with init() before it and
// cleanup() after it.
QTEST_MAIN(ConversionWindowsTest)
#include "conversion_test.moc"
