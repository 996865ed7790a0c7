// The settings windows: what the company settings dialog stores on "&V redu" and leaves alone
// on "&Preklic", the defaults it fills for chosen modes, the conversion grids reaching the
// conversion table, the reading settings and the source-location choice.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "books/books_builder.h"
#include "gui/gui_session.h"
#include "gui/reading_settings_window.h"
#include "gui/screenshots.h"
#include "gui/settings_dialog.h"
#include "gui/settings_windows.h"
#include "gui/source_location_window.h"
#include "gui/transaction_types_window.h"
#include "gui/vat_tariff_dialog.h"
#include "gui_test_support.h"
#include "kvo/acquisition/source_tables.h"

namespace fs = std::filesystem;
using kvo::gui::GuiSession;
using kvo::gui::TFNast;
using kvo::gui::test::whenModal;

namespace {

std::string readFile(const fs::path& path) {
    // Binary mode keeps the CRLF line ends, so byte comparisons show whether a dialog rewrote the
    // file at all.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    // Writes the text byte for byte; init uses it to lay down a known settings file.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
  private:
    // Recreated for every test by init and removed by cleanup.
    fs::path dir;
    fs::path iniPath;
    std::unique_ptr<GuiSession> session;

    template <typename T>
    T* child(QWidget& w, const char* name) {
        // A missing control aborts the run with qFatal and its name, instead of a null pointer
        // failing later.
        T* found = w.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    kvo::IniFile ini() { return kvo::IniFile(iniPath); }
    QListWidgetItem* kind(TFNast& d, const QString& caption) {
        // The kinds are the check items of the n_dato list, found by exact caption; value(0) gives
        // null when no item matches.
        auto* list = child<QListWidget>(d, "n_dato");
        return list->findItems(caption, Qt::MatchExactly).value(0);
    }

  private slots:
    void init() {
        // Runs before each test. It lays down a fresh folder with a settings file whose Setup
        // section has RACN and STRO on, PTNL off and S_RACN empty, creates a new session that
        // loads it, and adds two transaction types: a blank default and 01.
        dir = fs::temp_directory_path() / "kvo-gui-settings";
        fs::remove_all(dir);
        fs::create_directories(dir);
        iniPath = dir / "kvoini.dbf";
        writeFile(iniPath,
                  "[Setup]\r\nPoslovnoLeto=2024\r\nRACN=1\r\nSTRO=1\r\nPTNL=0\r\nS_RACN=\r\n");
        session = std::make_unique<GuiSession>();
        kvo::CompanyContext& company = session->core.company;
        company.companyDir = dir.string() + "/";
        company.settings.load(ini());
        // These two types are what the choosers list; RR_VPR later picks 01 and shows its
        // description.
        company.transactionTypes.append(
            {std::string(), std::string("Privzeta vrsta prometa"), std::string()});
        company.transactionTypes.append(
            {std::string("01"), std::string("Prodaja blaga doma"), std::string("PB")});
    }
    void cleanup() {
        // The session goes before the folder it refers to is removed.
        session.reset();
        fs::remove_all(dir);
    }

    void cancelWritesNothingAndConfirmWritesTheKinds() {
        // Preklic must leave both the file and the loaded settings untouched. V redu writes every
        // kind's state, the one switched on and the one switched off, to the file and to the
        // session.
        const std::string before = readFile(iniPath);
        {
            TFNast d(*session);
            QCOMPARE(d.windowTitle(), QString("Nastavitve"));
            // Eleven pages, the same count the screenshot test expects.
            QCOMPARE(d.pageCount(), 11);
            kind(d, "POTNI NALOGI")->setCheckState(Qt::Checked);
            // reject() stands for Preklic; the dialog is destroyed at the end of the block, before
            // the file is read.
            d.reject();
        }
        QCOMPARE(readFile(iniPath), before);
        QVERIFY(!session->core.company.settings.flag("ptnl"));
        {
            TFNast d(*session);
            // A new dialog reads the unchanged settings, so the cancelled check is gone.
            QCOMPARE(kind(d, "POTNI NALOGI")->checkState(), Qt::Unchecked);
            kind(d, "POTNI NALOGI")->setCheckState(Qt::Checked);
            kind(d, "IZDANI RAČUNI")->setCheckState(Qt::Unchecked);
            d.accept();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(ini().readBool("Setup", "ptnl", false));
        QVERIFY(!ini().readBool("Setup", "racn", true));
        QVERIFY(session->core.company.settings.flag("ptnl"));
    }

    void chosenModesGetTheirStartingValues() {
        {
            TFNast d(*session);
            child<QRadioButton>(d, "s_ods")->setChecked(true);
            child<QLineEdit>(d, "s_stevilka")->clear();
            child<QComboBox>(d, "n_leto")->setEditText("2024");
            d.accept();
        }
        QCOMPARE(ini().readString("Setup", "S_STRO"), std::string("240001"));
        // S_RACN belongs to another kind and stays as the init file had it.
        QCOMPARE(ini().readString("Setup", "S_RACN"), std::string(""));
        QCOMPARE(ini().readInt("Setup", "RB_STRO", 0), 3);
        {
            TFNast d(*session);
            child<QRadioButton>(d, "r_odd")->setChecked(true);
            child<QLineEdit>(d, "r_datum")->clear();
            child<QComboBox>(d, "n_leto")->setEditText("2023");
            d.accept();
        }
        QCOMPARE(ini().readString("Setup", "D_RACN"), std::string("01.01.2023"));
        QCOMPARE(session->core.company.settings.date("D_RACN"), xbase::Date::fromYmd(2023, 1, 1));
    }

    void aBusinessYearThatIsNoNumberKeepsTheDialogOpen() {
        // A business year of 20x4 is refused with a box that quotes it. The dialog stays
        // unaccepted, and nothing, not even the kind checked before, is written or loaded.
        const std::string before = readFile(iniPath);
        TFNast d(*session);
        kind(d, "POTNI NALOGI")->setCheckState(Qt::Checked);
        child<QComboBox>(d, "n_leto")->setEditText("20x4");
        QString shown;
        // Armed before accept(), which opens the box.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        d.accept();
        QVERIFY(shown.contains("20x4"));
        QVERIFY(d.result() != QDialog::Accepted);
        QCOMPARE(readFile(iniPath), before);
        QVERIFY(!session->core.company.settings.flag("ptnl"));
    }

    void theChoosersShowOnlyWithTheirBoxAndKeepTheirValues() {
        // The RR_VPR chooser shows only while r_nivp is checked. Its choice survives unchecking
        // and is stored on accept, both in the file and in the session.
        TFNast d(*session);
        // Shown and turned to page 3 first, so the visibility checks reflect the real window.
        d.show();
        d.showPage(3);
        auto* nivp = child<QCheckBox>(d, "r_nivp");
        auto* chooser = child<QComboBox>(d, "RR_VPR");
        QVERIFY(!nivp->isChecked());
        QVERIFY(!chooser->isVisible());
        nivp->setChecked(true);
        QVERIFY(chooser->isVisible());
        // Items carry the type code as data, so findData("01") selects the 01 entry and the label
        // shows its description.
        chooser->setCurrentIndex(chooser->findData("01"));
        QCOMPARE(child<QLabel>(d, "lRR_VPR")->text(), QString("Prodaja blaga doma"));
        nivp->setChecked(false);
        QVERIFY(!chooser->isVisible());
        d.accept();
        QCOMPARE(ini().readString("Setup", "RR_VPR"), std::string("01"));
        QCOMPARE(session->core.company.settings.transactionType("RR_VPR"), std::string("01"));
    }

    void conversionGridsReachTheTableOnlyWhileItIsOpen() {
        // With the conversion table closed, accept updates only the cached pairs; once the table
        // is open, the next accept writes the caches into it.
        kvo::DataModule& data = session->core.data;
        {
            TFNast d(*session);
            auto* dok = child<QTableView>(d, "vdokkonv");
            // The insert button adds a row and opens an editor on its first cell; the text left in
            // it is taken on accept.
            child<QToolButton>(d, "vdokkonv_insert")->click();
            auto* model = dok->model();
            // "+" opens the new row's first cell for typing; "V redu" takes what it holds.
            auto* editor = dok->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText("RA");
            // The remaining cells are set through the model: column 1 gets the target and column 2
            // is unchecked.
            model->setData(model->index(0, 1), "IR");
            model->setData(model->index(0, 2), Qt::Unchecked, Qt::CheckStateRole);
            auto* trr = child<QTableView>(d, "vprokonv_z");
            child<QToolButton>(d, "vprokonv_z_insert")->click();
            // A pair for vprokonv_z, with 03 in column 2 and 07 in column 3.
            trr->model()->setData(trr->model()->index(0, 2), "03");
            trr->model()->setData(trr->model()->index(0, 3), "07");
            d.accept();
        }
        QCOMPARE(data.caches().vdokkonv.size(), std::size_t{1});
        QVERIFY(!fs::exists(dir / "kvokonv.dbf"));  // the table was not open: caches only

        // Opens the table in the folder with a CDX index; the following accept stores the caches
        // there.
        data.conversion().open(dir, kvo::IndexKind::Cdx);
        {
            TFNast d(*session);
            d.accept();
        }
        kvo::ConversionTable& konv = data.conversion();
        // The vprokonv_z pair is found under kind VPRZ with key *Z03 and the vdokkonv row under
        // VDOK with key RA; the current record's KVOPOM1 holds "*".
        QCOMPARE(konv.find("VPRZ", "*Z03"), std::optional<std::string>("07"));
        QVERIFY(konv.find("VDOK", "RA").has_value());
        xbase::DbfTable& t = konv.table().table();
        QCOMPARE(t.getText(t.fieldPos("KVOPOM1")), std::string("*"));
        konv.close();
    }

    // The conversion grids keep a row in editing until it is left or posted, as a grid over a
    // table does: "✗" gives the row its old values back or drops the row "+" added, "-" asks
    // before it deletes, and a "+" row nobody filled in is never stored as a blank pair.
    void theConversionGridsCancelAskAndDropUntouchedRows() {
        kvo::DataModule& data = session->core.data;
        // Two cached pairs, 01→02 and 05→06, with the table open, so the accept at the end writes
        // the outcome.
        data.caches().vprokonv.append({std::string("01"), std::string("02")});
        data.caches().vprokonv.append({std::string("05"), std::string("06")});
        data.conversion().open(dir, kvo::IndexKind::Cdx);
        {
            TFNast d(*session);
            d.show();
            auto* view = child<QTableView>(d, "vprokonv");
            QAbstractItemModel* model = view->model();
            const auto press = [&](const char* name) {
                child<QToolButton>(d, (std::string("vprokonv_") + name).c_str())->click();
            };
            const auto cell = [&](int r, int c) { return model->index(r, c).data().toString(); };

            // A changed row and its cancel.
            view->setCurrentIndex(model->index(0, 1));
            // Changing the target without leaving the row keeps the row in editing, so cancel can
            // restore 02.
            model->setData(model->index(0, 1), "09");
            QCOMPARE(cell(0, 1), QString("09"));
            press("cancel");
            QCOMPARE(cell(0, 1), QString("02"));

            // A code typed into an open editor and cancelled never reaches the row.
            view->setCurrentIndex(model->index(1, 1));
            // Cancel while the editor is still open keeps the typed 77 out of the model.
            view->edit(model->index(1, 1));
            auto* editor = view->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText("77");
            press("cancel");
            QCOMPARE(cell(1, 1), QString("06"));

            // "+" and its cancel.
            press("insert");
            // Insert adds a third row, and cancel removes it because it was never posted.
            QCOMPARE(model->rowCount(), 3);
            press("cancel");
            QCOMPARE(model->rowCount(), 2);

            // A code typed into a row, then "+": the row keeps the code and the new row comes.
            view->setCurrentIndex(model->index(0, 1));
            // Reopens the editor on row 0 so that 03 is pending when insert is pressed. Insert
            // commits it to row 0 first, and the later cancel drops only the new row.
            view->edit(model->index(0, 1));
            // (the editor closed above lingers until the event loop deletes it)
            editor = qobject_cast<QLineEdit*>(view->indexWidget(model->index(0, 1)));
            QVERIFY(editor);
            editor->setText("03");
            press("insert");
            QCOMPARE(model->rowCount(), 3);
            press("cancel");
            QCOMPARE(model->rowCount(), 2);
            QCOMPARE(cell(0, 1), QString("03"));

            // "-" asks; "No" keeps the row, "Yes" deletes it.
            view->setCurrentIndex(model->index(1, 0));
            // Row 1 is 05→06. Declining keeps two rows; confirming deletes it and leaves 01→03.
            QString question;
            whenModal<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::No)->click();
            });
            press("delete");
            QVERIFY(!question.isEmpty());
            QCOMPARE(model->rowCount(), 2);
            whenModal<QMessageBox>(
                [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
            press("delete");
            QCOMPARE(model->rowCount(), 1);

            // A "+" row left untouched, by moving to another row or by "V redu".
            press("insert");
            // An untouched inserted row is dropped when first and last move away from it, and
            // again when the dialog is accepted with one pending.
            QCOMPARE(model->rowCount(), 2);
            press("first");
            press("last");
            QCOMPARE(model->rowCount(), 1);
            press("insert");
            d.accept();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // Only 01→03 is cached and written; the deleted 05 and the blank inserted row are absent
        // from the table.
        QCOMPARE(data.caches().vprokonv.size(), std::size_t{1});
        kvo::ConversionTable& konv = data.conversion();
        QCOMPARE(konv.find("VPRO", "01"), std::optional<std::string>("03"));
        // A blank source sorts before every code: a seek on the kind and a blank finds it.
        QVERIFY(!konv.find("VPRO", " ").has_value());
        QVERIFY(!konv.find("VPRO", "05").has_value());
        konv.close();
    }

    // Each date and number field stands on the line of the radio button whose mode it serves.
    void theModeFieldsSitBesideTheirButtons_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("value");
        // Each row pairs a page caption with a mode's radio button and its value field, and is
        // named after the field.
        const char* const rows[][3] = {
            {"Izdani računi", "r_odd", "r_datum"},     {"Izdani računi", "r_ods", "r_stevilka"},
            {"Prejeti računi", "s_odd", "s_datum"},    {"Prejeti računi", "s_oddp", "s_datump"},
            {"Prejeti računi", "s_ods", "s_stevilka"}, {"Predračuni", "pr_odd", "pr_datum"},
            {"Predračuni", "pr_ods", "pr_stevilka"},   {"Dobavnice", "do_odd", "do_datum"},
            {"Dobavnice", "do_ods", "do_stevilka"},    {"Potni nalogi", "p_odd", "p_datum"},
            {"Potni nalogi", "p_ods", "p_stevilka"},   {"Žiro računi", "z_odd", "z_datum"},
            {"Žiro računi", "z_ods", "z_stevilka"},
        };
        for (const auto& r : rows)
            QTest::newRow(r[2]) << QString(r[0]) << QString(r[1]) << QString(r[2]);
    }
    void theModeFieldsSitBesideTheirButtons() {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(QString, value);
        TFNast d(*session);
        d.show();
        // The page index is the caption's position in pageCaptions; processEvents then lets the
        // layout settle before positions are read.
        d.showPage(static_cast<int>(
            std::find(TFNast::pageCaptions().begin(), TFNast::pageCaptions().end(), page) -
            TFNast::pageCaptions().begin()));
        QApplication::processEvents();
        auto* radio = child<QRadioButton>(d, button.toLatin1().constData());
        auto* field = child<QLineEdit>(d, value.toLatin1().constData());
        // Vertical centres are compared in dialog coordinates within 4 pixels, and the field must
        // start to the right of its button.
        const int radioMiddle = radio->mapTo(&d, radio->rect().center()).y();
        const int fieldMiddle = field->mapTo(&d, field->rect().center()).y();
        QVERIFY2(std::abs(radioMiddle - fieldMiddle) <= 4, qPrintable(QString("%1 at %2, %3 at %4")
                                                                          .arg(button)
                                                                          .arg(radioMiddle)
                                                                          .arg(value)
                                                                          .arg(fieldMiddle)));
        QVERIFY(field->mapTo(&d, QPoint(0, 0)).x() > radio->mapTo(&d, QPoint(0, 0)).x());
    }

    // The location list and the folder have room for what they usually hold, whether the
    // folder panel shows or not: three locations with names and differences, a folder a few
    // levels deep.
    void theReadingSettingsFieldsHoldTheirTexts_data() {
        QTest::addColumn<bool>("ftp");
        QTest::newRow("download") << true;
        QTest::newRow("folder") << false;
    }
    void theReadingSettingsFieldsHoldTheirTexts() {
        QFETCH(bool, ftp);
        kvo::gui::TFNastBranja w(*session);
        child<QCheckBox>(w, "cbFTP")->setChecked(ftp);
        w.show();
        QApplication::processEvents();
        // A text fits when its pixel width, plus the edit's left and right text margins and 12
        // pixels of slack, is at most the edit's width.
        const auto fits = [](QLineEdit* edit, const QString& text) {
            const QMargins m = edit->textMargins();
            return edit->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 12 <=
                   edit->width();
        };
        auto* locations = child<QLineEdit>(w, "n_id");
        QVERIFY2(fits(locations, "1,TRGOVINA 1,5000;2,TRGOVINA 2,6000;3,BAR,7000"),
                 qPrintable(QString::number(locations->width())));
        // The folder field is checked only when it shows; checking cbFTP hides it.
        if (!ftp)
            QVERIFY(fits(child<QLineEdit>(w, "n_poda"), "/home/racunovodstvo/prenosi/lipa/2024/"));
    }

    // The reading settings show the whole of their fields: the folder panel and the location
    // list are not squeezed below what they need.
    void theReadingSettingsWindowFitsItsFields() {
        kvo::gui::TFNastBranja w(*session);
        w.show();
        QApplication::processEvents();
        // Each edit must be at least as wide as its size hint, and the window at least its minimum
        // size hint in both directions.
        for (const char* name : {"n_poda", "n_imezipa", "n_id"}) {
            auto* edit = child<QLineEdit>(w, name);
            QVERIFY2(edit->width() >= edit->sizeHint().width(), name);
        }
        QVERIFY(w.width() >= w.minimumSizeHint().width());
        QVERIFY(w.height() >= w.minimumSizeHint().height());
    }

    void completionNeedsTheClientsData() {
        TFNast d(*session);
        QString shown;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        // With no client tables attached to the session, Button3 only warns.
        child<QPushButton>(d, "Button3")->click();
        QCOMPARE(shown, QString("Preberi najprej strankine podatke!"));
    }

    void duringARunTheTariffChoiceAndTheCompletionReadBothSides() {
        // Builds a company area and a client package with indexes and opens the area's tables. It
        // attaches the client's Mate and Vstr tables, in order 1, as the session's sources.
        const fs::path root = dir / "run";
        const auto built = kvo::books::buildDataRoot(root / "area", {{}}).front();
        kvo::books::PackageOptions package;
        package.kind = built.kind;
        package.buildIndexes = true;
        kvo::books::buildClientPackage(root / "client", package);
        kvo::DataModule& data = session->core.data;
        data.setCompany(root / "area", built.folder, built.kind);
        data.openAllTables();
        kvo::SourceTables source(root / "client", built.kind);
        for (const auto t : {kvo::SourceTable::Mate, kvo::SourceTable::Vstr}) {
            source.open(t);
            source.table(t).setOrder(std::size_t{1});
        }
        // sources points at a local object, so it is reset at the end, before source is closed and
        // destroyed.
        session->core.sources = &source;
        {
            TFNast d(*session);
            // Client tariff 9982: the speed button opens Tfddv on that code with nine rows, and
            // the row picked there fills dvv0 with 9982.
            child<QLineEdit>(d, "diz0")->setText("9982");
            whenModal<kvo::gui::Tfddv>([](kvo::gui::Tfddv* w) {
                QCOMPARE(w->findChild<QLineEdit*>("sifra")->text(), QString("9982"));
                auto* grid = w->findChild<QTableWidget*>("DBGrid1");
                QCOMPARE(grid->rowCount(), 9);
                grid->selectRow(1);
                w->findChild<QPushButton*>("Button1")->click();
            });
            child<QToolButton>(d, "SpeedButton2_0")->click();
            QCOMPARE(child<QLineEdit>(d, "dvv0")->text(), QString("9982"));

            // A client tariff the package lacks opens nothing.
            child<QLineEdit>(d, "diz1")->setText("9983");
            // The package has no 9983, so no window opens and dvv1 stays empty.
            child<QToolButton>(d, "SpeedButton2_1")->click();
            QCOMPARE(child<QLineEdit>(d, "dvv1")->text(), QString(""));

            // The transaction-type window gets the cached pairs; storing them writes the table.
            data.caches().vprokonv.append({std::string("01"), std::string("02")});
            // With sources attached, Button3 opens Tfvprok2 instead of warning. Zapisi writes the
            // cached pair to the open table before the settings dialog is rejected.
            whenModal<kvo::gui::Tfvprok2>(
                [](kvo::gui::Tfvprok2* w) { w->findChild<QPushButton*>("Zapisi")->click(); });
            child<QPushButton>(d, "Button3")->click();
            QCOMPARE(data.conversion().find("VPRO", "01"), std::optional<std::string>("02"));
            d.reject();
        }
        session->core.sources = nullptr;
        source.closeAll();
        data.closeAllTables();
    }

    void readingSettingsTakeEffectAndAreWritten() {
        // The folder shows only with cbFTP unchecked. On accept the folder gains a trailing
        // backslash and the zip name is taken; c_ID stores the typed 1;2 and FTPprenos is stored
        // false.
        kvo::CompanyContext& company = session->core.company;
        company.sourceDir = "c:\\";
        company.zipName = "ABC.ZIP";
        kvo::gui::TFNastBranja d(*session);
        d.show();
        auto* ftp = child<QCheckBox>(d, "cbFTP");
        auto* folder = child<QLineEdit>(d, "n_poda");
        ftp->setChecked(false);
        QVERIFY(folder->isVisible());
        ftp->setChecked(true);
        QVERIFY(!folder->isVisible());
        ftp->setChecked(false);
        folder->setText("d:\\prenos");
        child<QLineEdit>(d, "n_imezipa")->setText("NOVO.ZIP");
        // keyClicks types the text key by key, as a user would.
        QTest::keyClicks(child<QLineEdit>(d, "n_id"), "1;2");
        d.accept();
        QCOMPARE(company.sourceDir, std::string("d:\\prenos\\"));
        QCOMPARE(company.zipName, std::string("NOVO.ZIP"));
        QCOMPARE(ini().readString("Setup", "c_ID"), std::string("1;2"));
        QVERIFY(!ini().readBool("Setup", "FTPprenos", true));
    }

    void theLocationChoiceAnswersTheEntryConfirmed() {
        // chooseSourceLocationWindow opens on the first entry and returns the index of the entry
        // confirmed, here 1.
        const std::vector<std::string> entries = {"1,Trgovina 1", "2,Trgovina 2,5000"};
        whenModal<kvo::gui::TfIzbiraID>([](kvo::gui::TfIzbiraID* w) {
            auto* combo = w->findChild<QComboBox*>("ComboBox1");
            QCOMPARE(combo->currentIndex(), 0);
            combo->setCurrentIndex(1);
            w->findChild<QPushButton*>("Button1")->click();
        });
        QCOMPARE(kvo::gui::chooseSourceLocationWindow(nullptr, entries),
                 std::optional<std::size_t>(1));

        // A typed text that is no entry is refused; closing answers nothing.
        kvo::gui::TfIzbiraID w(entries);
        // Armed for the refusal that accept() shows when the edit text 3 matches no entry;
        // chosen() then stays empty and the dialog unaccepted.
        whenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        w.findChild<QComboBox*>("ComboBox1")->setEditText("3");
        w.accept();
        QCOMPARE(w.chosen(), std::optional<std::size_t>());
        QVERIFY(w.result() != QDialog::Accepted);
    }

    void screenshotsShowEveryPageAndEachSmallWindow() {
        QStringList names;
        // The sink's callback receives each window with its name, and every grab must yield an
        // image. That makes eleven pages named TFNast_, plus TFNastBranja and TfIzbiraID.
        kvo::gui::ScreenshotSink sink{*session, [&](QWidget* window, const QString& name) {
                                          QVERIFY(!window->grab().isNull());
                                          names << name;
                                      }};
        kvo::gui::screenshotSettingsWindows(sink);
        QCOMPARE(names.size(), 11 + 2);
        QCOMPARE(names.filter("TFNast_").size(), 11);
        QVERIFY(names.contains("TFNastBranja"));
        QVERIFY(names.contains("TfIzbiraID"));
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
