// The Ui port on the screen: questions answered in their boxes, the run log and progress shown
// in the widgets the wizard hands over.

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "gui/qt_ui.h"
#include "gui_test_support.h"

using kvo::gui::QtUi;
using kvo::gui::test::whenModal;

class QtUiTest : public QObject {
    Q_OBJECT
  private slots:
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
        ui.attachRunView(&log, &progress, &status);
        ui.appendLog("Začetek");
        ui.appendLog("Prebrano 10");
        ui.replaceLastLog("Prebrano 20");
        QCOMPARE(log.toPlainText(), QString("Začetek\nPrebrano 20"));
        ui.setProgressMaximum(std::int64_t{8} << 32);
        ui.setProgressPosition(std::int64_t{4} << 32);
        QCOMPARE(progress.value() * 2, progress.maximum());
        ui.setStatusText("RACN.DBF");
        QCOMPARE(status.text(), QString("RACN.DBF"));
    }
};

QTEST_MAIN(QtUiTest)
#include "qt_ui_test.moc"
