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
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
  private:
    fs::path dir;
    fs::path iniPath;
    std::unique_ptr<GuiSession> session;

    template <typename T>
    T* child(QWidget& w, const char* name) {
        T* found = w.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    kvo::IniFile ini() { return kvo::IniFile(iniPath); }
    QListWidgetItem* kind(TFNast& d, const QString& caption) {
        auto* list = child<QListWidget>(d, "n_dato");
        return list->findItems(caption, Qt::MatchExactly).value(0);
    }

  private slots:
    void init() {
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
        company.transactionTypes.append(
            {std::string(), std::string("Privzeta vrsta prometa"), std::string()});
        company.transactionTypes.append(
            {std::string("01"), std::string("Prodaja blaga doma"), std::string("PB")});
    }
    void cleanup() {
        session.reset();
        fs::remove_all(dir);
    }

    void cancelWritesNothingAndConfirmWritesTheKinds() {
        const std::string before = readFile(iniPath);
        {
            TFNast d(*session);
            QCOMPARE(d.windowTitle(), QString("Nastavitve"));
            QCOMPARE(d.pageCount(), 11);
            kind(d, "POTNI NALOGI")->setCheckState(Qt::Checked);
            d.reject();
        }
        QCOMPARE(readFile(iniPath), before);
        QVERIFY(!session->core.company.settings.flag("ptnl"));
        {
            TFNast d(*session);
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
        const std::string before = readFile(iniPath);
        TFNast d(*session);
        kind(d, "POTNI NALOGI")->setCheckState(Qt::Checked);
        child<QComboBox>(d, "n_leto")->setEditText("20x4");
        QString shown;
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
        TFNast d(*session);
        d.show();
        d.showPage(3);
        auto* nivp = child<QCheckBox>(d, "r_nivp");
        auto* chooser = child<QComboBox>(d, "RR_VPR");
        QVERIFY(!nivp->isChecked());
        QVERIFY(!chooser->isVisible());
        nivp->setChecked(true);
        QVERIFY(chooser->isVisible());
        chooser->setCurrentIndex(chooser->findData("01"));
        QCOMPARE(child<QLabel>(d, "lRR_VPR")->text(), QString("Prodaja blaga doma"));
        nivp->setChecked(false);
        QVERIFY(!chooser->isVisible());
        d.accept();
        QCOMPARE(ini().readString("Setup", "RR_VPR"), std::string("01"));
        QCOMPARE(session->core.company.settings.transactionType("RR_VPR"), std::string("01"));
    }

    void conversionGridsReachTheTableOnlyWhileItIsOpen() {
        kvo::DataModule& data = session->core.data;
        {
            TFNast d(*session);
            auto* dok = child<QTableView>(d, "vdokkonv");
            child<QToolButton>(d, "vdokkonv_insert")->click();
            auto* model = dok->model();
            model->setData(model->index(0, 0), "RA");
            model->setData(model->index(0, 1), "IR");
            model->setData(model->index(0, 2), Qt::Unchecked, Qt::CheckStateRole);
            auto* trr = child<QTableView>(d, "vprokonv_z");
            child<QToolButton>(d, "vprokonv_z_insert")->click();
            trr->model()->setData(trr->model()->index(0, 2), "03");
            trr->model()->setData(trr->model()->index(0, 3), "07");
            d.accept();
        }
        QCOMPARE(data.caches().vdokkonv.size(), std::size_t{1});
        QVERIFY(!fs::exists(dir / "kvokonv.dbf"));  // the table was not open: caches only

        data.conversion().open(dir, kvo::IndexKind::Cdx);
        {
            TFNast d(*session);
            d.accept();
        }
        kvo::ConversionTable& konv = data.conversion();
        QCOMPARE(konv.find("VPRZ", "*Z03"), std::optional<std::string>("07"));
        QVERIFY(konv.find("VDOK", "RA").has_value());
        xbase::DbfTable& t = konv.table().table();
        QCOMPARE(t.getText(t.fieldPos("KVOPOM1")), std::string("*"));
        konv.close();
    }

    void completionNeedsTheClientsData() {
        TFNast d(*session);
        QString shown;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        child<QPushButton>(d, "Button3")->click();
        QCOMPARE(shown, QString("Preberi najprej strankine podatke!"));
    }

    void duringARunTheTariffChoiceAndTheCompletionReadBothSides() {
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
        session->core.sources = &source;
        {
            TFNast d(*session);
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
            child<QToolButton>(d, "SpeedButton2_1")->click();
            QCOMPARE(child<QLineEdit>(d, "dvv1")->text(), QString(""));

            // The transaction-type window gets the cached pairs; storing them writes the table.
            data.caches().vprokonv.append({std::string("01"), std::string("02")});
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
        QTest::keyClicks(child<QLineEdit>(d, "n_id"), "1;2");
        d.accept();
        QCOMPARE(company.sourceDir, std::string("d:\\prenos\\"));
        QCOMPARE(company.zipName, std::string("NOVO.ZIP"));
        QCOMPARE(ini().readString("Setup", "c_ID"), std::string("1;2"));
        QVERIFY(!ini().readBool("Setup", "FTPprenos", true));
    }

    void theLocationChoiceAnswersTheEntryConfirmed() {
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
        whenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        w.findChild<QComboBox*>("ComboBox1")->setEditText("3");
        w.accept();
        QCOMPARE(w.chosen(), std::optional<std::size_t>());
        QVERIFY(w.result() != QDialog::Accepted);
    }

    void screenshotsShowEveryPageAndEachSmallWindow() {
        QStringList names;
        kvo::gui::ScreenshotSink sink{*session, [&](QWidget* window, const QString& name) {
                                          QVERIFY(!window->grab().isNull());
                                          names << name;
                                      }};
        kvo::gui::screenshotSettingsWindows(sink);
        QCOMPARE(names.size(), 11 + 3);
        QCOMPARE(names.filter("TFNast_").size(), 11);
        QVERIFY(names.contains("Tfddv"));
        QVERIFY(names.contains("TFNastBranja"));
        QVERIFY(names.contains("TfIzbiraID"));
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
