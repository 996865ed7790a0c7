#pragma once
// The desktop program's application object: a QApplication whose event delivery is the last
// place an exception can be caught before it would leave the event loop. Such an exception is
// a fault of the program; it gets a crash report (kvo/app/crash_report.h), the user is told
// where the report is, and the program ends, as the state the failed handler left behind
// cannot be trusted. The tables are safe: the engine rolls an unfinished transaction back on
// the next open.

#include <QApplication>
#include <filesystem>

namespace kvo::gui {

class KvoApplication : public QApplication {
  public:
    KvoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the user where the crash report of a failure is (or that none could be written).
void tellAboutCrashReport(const std::filesystem::path& report);

}  // namespace kvo::gui
