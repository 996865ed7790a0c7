// The desktop program: the wizard window over the core, on the one user-interface thread.
// Start-up runs in a fixed order: formats, Qt's own texts in Slovenian and the application's
// names, crash reports, the registry and its migration, the upgrade check, the process
// environment with its messages, the global settings and the business register, then the
// wizard and the event loop.
//
// Hidden options (not for users):
//   --screenshots DIR [--company FOLDER] [--package ZIP] [--global-ini FILE]
//                                                   pictures of a whole run and its windows
//   --crash-test                                               fail inside an event handler

#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "gui/gui_session.h"
#include "gui/kvo_application.h"
#include "gui/povecava_okna.h"
#include "gui/qt_registry.h"
#include "gui/qt_translations.h"
#include "gui/qt_ui.h"
#include "gui/screenshot_run.h"
#include "gui/upgrade_prompt.h"
#include "gui/wizard_window.h"
#include "kvo/app/crash_report.h"
#include "kvo/app/routines.h"
#include "kvo/settings/registry.h"
#include "kvo/startup/program_start.h"
#include "kvo/ui/scripted_ui.h"

int main(int argc, char** argv) {
    using namespace kvo;
    using namespace kvo::gui;

    KvoApplication app(argc, argv);
    // Numbers with a decimal comma and a thousands point, whatever the system says.
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    installQtTranslations(app);
    QApplication::setApplicationName("KVO");
    QApplication::setOrganizationName("Orven");
    QApplication::setApplicationVersion(KVO_VERSION);
    installCrashHandlers(tempdir(), KVO_VERSION, tellAboutCrashReport);

    QCommandLineParser parser;
    const QCommandLineOption screenshots("screenshots", "", "DIR");
    const QCommandLineOption company("company", "", "FOLDER");
    const QCommandLineOption package("package", "", "ZIP");
    const QCommandLineOption globalIni("global-ini", "", "FILE");
    const QCommandLineOption crashTest("crash-test");
    for (const auto& option : {screenshots, company, package, globalIni, crashTest})
        parser.addOption(option);
    parser.process(app);
    const bool pictures = parser.isSet(screenshots);

    auto session = std::make_unique<GuiSession>();
    if (!pictures)  // pictures leave the user's values alone
        session->registry = std::make_unique<QtRegistry>();
    TPovecavaOkna::setRegistry(session->registry.get());
    migrateDialogEnlargement(*session->registry);

    const std::filesystem::path progDir = QCoreApplication::applicationDirPath().toStdString();
    const StartupSources sources{[](const char* name) { return envvar(name); }, progDir, tempdir()};
    const std::filesystem::path globalFile = parser.value(globalIni).toStdString();
    if (pictures) {
        ScriptedUi quiet;
        startProgram(
            {session->core, session->global, session->businessRegister, *session->registry, quiet},
            sources, globalFile);
        return takeScreenshots(*session, parser.value(screenshots), parser.value(company),
                               parser.value(package));
    }

    offerUpgrade(GlobalSettings::load(IniFile(
                     globalFile.empty() ? progDir / std::string(kGlobalSettingsFile) : globalFile)),
                 progDir, KVO_VERSION);
    QtUi ui;
    startProgram(
        {session->core, session->global, session->businessRegister, *session->registry, ui},
        sources, globalFile);
    if (session->core.env.endRequested)
        return 1;

    if (parser.isSet(crashTest)) {
        QTimer::singleShot(0, [] { throw std::runtime_error("crash test requested"); });
    }
    TfKVO window(*session);
    window.show();
    return app.exec();
}
