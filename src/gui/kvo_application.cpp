/*
 * Catches any exception that escapes event delivery, writes the unhandled-failure report and ends
 * the process at once; it also words the message that tells the user where a crash report was
 * written.
 */
#include "gui/kvo_application.h"

#include <QMessageBox>
#include <cstdlib>

#include "kvo/app/crash_report.h"

namespace kvo::gui {

namespace {
constexpr int kExitAfterCrash = 70;
}

KvoApplication::KvoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KvoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledFailure(describeCurrentException());
        // _Exit ends the process without running destructors or exit handlers, so nothing more
        // runs over the state the failed handler left.
        std::_Exit(kExitAfterCrash);
    }
}

void tellAboutCrashReport(const std::filesystem::path& report) {
    const QString text =
        report.empty()
            ? QString(
                  "Program se je nepričakovano ustavil. Poročila o napaki ni bilo mogoče "
                  "zapisati.")
            : QString("Program se je nepričakovano ustavil.\nPoročilo o napaki je v datoteki\n%1")
                  .arg(QString::fromStdString(report.string()));
    QMessageBox::critical(nullptr, "KVO", text);
}

}  // namespace kvo::gui
