// The Ui port on the screen: questions answered in their boxes, the run log and progress shown
// in the widgets the wizard hands over, Qt's own texts in Slovenian and amounts as the windows
// show them.

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidgetItem>
#include <QtTest>

#include "gui/amounts.h"
#include "gui/qt_translations.h"
#include "gui/qt_ui.h"
#include "gui_test_support.h"

using kvo::gui::QtUi;
using kvo::gui::test::whenModal;

class QtUiTest : public QObject {
    Q_OBJECT
  private slots:
    // askYesNo shows its text with \r\n turned into \n and returns false on No; askOkCancel
    // returns true on Ok, even with an empty title.
    void questionsAnswerTheButtonPressed() {
        QtUi ui;
        whenModal<QMessageBox>([](QMessageBox* box) {
            QCOMPARE(box->windowTitle(), QString("Vprašanje"));
            QCOMPARE(box->text(), QString("Prva vrstica\nDruga"));
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!ui.askYesNo("Vprašanje", "Prva vrstica\r\nDruga"));
        whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        QVERIFY(ui.askOkCancel("", "Naprej?"));
    }

    void runLogLinesAreAppendedAndTheLastReplaced() {
        QPlainTextEdit log;
        QProgressBar progress;
        QLabel status;
        QtUi ui;
        // attachRunView hands QtUi the wizard's log, progress bar and status label; the later
        // calls write into these widgets.
        ui.attachRunView(&log, &progress, &status);
        ui.appendLog("Začetek");
        ui.appendLog("Prebrano 10");
        // replaceLastLog swaps the last line instead of adding one, so only two lines remain.
        ui.replaceLastLog("Prebrano 20");
        QCOMPARE(log.toPlainText(), QString("Začetek\nPrebrano 20"));
        // Both values exceed int, the bar's range: 8·2^32 is 34,359,738,368 against 2,147,483,647.
        // QtUi therefore has to scale them, so the test checks only that position 4·2^32 shows as
        // half the maximum.
        ui.setProgressMaximum(std::int64_t{8} << 32);
        ui.setProgressPosition(std::int64_t{4} << 32);
        QCOMPARE(progress.value() * 2, progress.maximum());
        ui.setStatusText("RACN.DBF");
        QCOMPARE(status.text(), QString("RACN.DBF"));
    }

    // Whatever the user scrolled to, or wherever a hidden log stood, a new line or a changed
    // last line brings the log's end into view.
    void theRunLogFollowsItsLastLine() {
        QPlainTextEdit log;
        // Shown at a small size so that 200 lines overflow and the scroll bar gets a range;
        // bar->maximum() > 0 guards that.
        log.resize(300, 120);
        log.show();
        QtUi ui;
        // Null progress bar and status label are accepted when only the log is attached.
        ui.attachRunView(&log, nullptr, nullptr);
        for (int i = 0; i < 200; ++i)
            ui.appendLog("Vrstica " + std::to_string(i));
        QScrollBar* bar = log.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolling to the top first shows that the append, not the user, brings the view back to
        // the end.
        bar->setValue(0);
        ui.appendLog("Dodan račun številka 240001");
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(0);
        ui.replaceLastLog("RACN 45%");
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The message boxes' buttons and the file dialog speak Slovenian once the distribution's
    // translations are installed.
    void qtsOwnTextsAreSlovenian() {
        // The test requires true here, so it fails on a machine without the translations.
        QVERIFY(kvo::gui::installQtTranslations(*QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, "KVO", "?", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("&Da"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QString("&Ne"));
        QMessageBox ok(QMessageBox::NoIcon, "KVO", "!", QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(ok.button(QMessageBox::Ok)->text(), QString("V redu"));
        QCOMPARE(ok.button(QMessageBox::Cancel)->text(), QString("Prekliči"));

        QFileDialog files;
        // The non-native dialog is built from Qt widgets, so its lookInLabel and buttonBox
        // children can be found by name.
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto* lookIn = files.findChild<QLabel*>("lookInLabel");
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QString("Išči v:"));
        auto* buttons = files.findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Prekliči"));
    }

    void amountsHaveADecimalCommaAndGroupedThousands_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("invoice") << 1464.0 << "1.464,00";
        QTest::newRow("small") << 7.5 << "7,50";
        QTest::newRow("millions") << -1234567.891 << "-1.234.567,89";
        // 999.999 rounds to 1000.00 before grouping, so the thousands separator appears; -0.001
        // rounds to zero and must lose its minus.
        QTest::newRow("rounded up to a thousand") << 999.999 << "1.000,00";
        QTest::newRow("no negative zero") << -0.001 << "0,00";
        QTest::newRow("zero") << 0.0 << "0,00";
    }
    void amountsHaveADecimalCommaAndGroupedThousands() {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(kvo::gui::amountText(value), shown);
        // amountItem returns a new item that no table takes, so the unique_ptr frees it.
        std::unique_ptr<QTableWidgetItem> cell(kvo::gui::amountItem(value));
        QCOMPARE(cell->text(), shown);
        QCOMPARE(Qt::Alignment(cell->textAlignment()) & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignRight));
    }
};

QTEST_MAIN(QtUiTest)
#include "qt_ui_test.moc"
