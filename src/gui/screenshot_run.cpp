#include "gui/screenshot_run.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <iostream>

#include "gui/gui_session.h"
#include "gui/screenshots.h"
#include "kvo/store/company_load.h"
#include "kvo/ui/scripted_ui.h"
#include "xbase/codepage/codepage.h"
#include "xbase/date.h"

namespace kvo::gui {

namespace {

// The company load answers its questions as a user who accepts the defaults; what it says goes
// to standard error, as nobody watches the screen.
bool loadDemoCompany(GuiSession& session, const QString& company) {
    ScriptedUi ui;
    ui.setDefaultAnswer(true);
    Session& core = session.core;
    preselectLastUsed(core.env, session.global, core.company);
    std::string name = xbase::upperUtf8(company.toStdString());
    if (name.empty() && !core.env.companyList.empty() &&
        core.env.companyList.front().rfind("SKUPNO", 0) != 0) {
        name = core.env.companyList.front();
    }
    if (name.empty()) {
        std::cerr << "kvo: no company in the data area " << core.env.dataRoot << "\n";
        return false;
    }
    selectCompany(core.env, name, core.company);
    const bool loaded = loadCompany(core.env, core.company, core.data, ui, xbase::Date::today());
    for (const std::string& text : ui.messages())
        std::cerr << "kvo: " << text << "\n";
    if (!loaded)
        std::cerr << "kvo: the company " << name << " could not be loaded\n";
    return loaded;
}

}  // namespace

int takeScreenshots(GuiSession& session, const QString& folder, const QString& company) {
    try {
        if (!loadDemoCompany(session, company))
            return 2;
    } catch (const std::exception& e) {
        std::cerr << "kvo: " << e.what() << "\n";
        return 2;
    }
    QDir().mkpath(folder);
    int failures = 0;
    ScreenshotSink sink{session, [&folder, &failures](QWidget* window, const QString& name) {
                            if (!window->isVisible())
                                window->show();
                            QApplication::processEvents();
                            const QString file = QDir(folder).filePath(name + ".png");
                            if (window->grab().save(file, "PNG")) {
                                std::cout << file.toStdString() << std::endl;
                            } else {
                                std::cerr << "kvo: could not write " << file.toStdString() << "\n";
                                ++failures;
                            }
                        }};
    screenshotWizard(sink);
    screenshotSettingsWindows(sink);
    screenshotConversionWindows(sink);
    screenshotImportWindows(sink);
    return failures == 0 ? 0 : 1;
}

}  // namespace kvo::gui
