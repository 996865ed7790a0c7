/*
 * Drives the wizard the way a user would and saves a picture of each window it reaches. It chooses
 * a company, loads it, reads its package and adds the data, saving the wizard after each step.
 * Between reading and adding it opens the settings and conversion windows, and at the end it opens
 * the about box. takeScreenshots builds the sink that writes each picture as a PNG and counts
 * failed writes. It then folds the run's status and those failures into one exit code.
 */
#include "gui/screenshot_run.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>
#include <iostream>

#include "gui/about_box.h"
#include "gui/gui_session.h"
#include "gui/picture_taker.h"
#include "gui/screenshots.h"
#include "gui/wizard_window.h"
#include "xbase/codepage/codepage.h"

namespace kvo::gui {

namespace {

// The company to choose: the one asked for, else the first of the list.
QString companyToChoose(const GuiSession& session, const QString& asked) {
    // The name is matched exactly against the wizard's list, so it is upper-cased before the
    // match.
    if (!asked.isEmpty())
        return QString::fromStdString(xbase::upperUtf8(asked.toStdString()));
    const auto& list = session.core.env.companyList;
    // Only the first entry is considered. If the list is empty, or its first entry begins with
    // "SKUPNO", nothing is chosen and the run ends with 2.
    if (!list.empty() && list.front().rfind("SKUPNO", 0) != 0)
        return QString::fromStdString(list.front());
    return {};
}

// Selects the item whose text matches exactly, then calls the wizard's click handler, because
// setting the current item alone does not run it. Answers false when no item matches.
bool choose(TfKVO& wizard, const QString& company) {
    auto* list = wizard.findChild<QListWidget*>("ListBox1");
    const auto items = list->findItems(company, Qt::MatchExactly);
    if (items.isEmpty())
        return false;
    list->setCurrentItem(items.front());
    wizard.ListBox1Click();
    return true;
}

// The button's caption is how the run tells that reading succeeded: after a successful read it
// reads "Dodaj podatke".
bool readyToAdd(TfKVO& wizard) {
    return wizard.findChild<QToolButton*>("BitBtn1")->text() == QStringLiteral("Dodaj podatke");
}

}  // namespace

int pictureRun(GuiSession& session, ScreenshotSink& sink, const QString& company,
               const std::filesystem::path& package, const std::filesystem::path& logFolder) {
    PictureTaker taker(sink, package);
    TfKVO wizard(session);
    wizard.setLogFolder(logFolder);
    wizard.show();
    const QString chosen = companyToChoose(session, company);
    if (chosen.isEmpty() || !choose(wizard, chosen)) {
        std::cerr << "kvo: no company " << chosen.toStdString() << " in the data area\n";
        return 2;
    }
    sink.save(&wizard, QStringLiteral("wizard_korak1"));
    wizard.bNaprejClick();
    // Page index 1 is the second step, which the wizard reaches only when the company was loaded.
    if (wizard.currentPage() != 1) {
        std::cerr << "kvo: the company " << chosen.toStdString() << " could not be loaded\n";
        return 2;
    }
    sink.save(&wizard, QStringLiteral("wizard_korak2"));

    // The same button does both phases; its caption at the time of the call decides which phase
    // runs.
    wizard.BitBtn1Click();  // "Beri podatke"
    sink.save(&wizard, QStringLiteral("wizard_prebrano"));
    if (!readyToAdd(wizard)) {
        std::cerr << "kvo: the package of " << chosen.toStdString() << " was not read\n";
        return 2;
    }
    // The settings and the conversion table as the read package leaves them.
    screenshotSettingsWindows(sink);
    screenshotConversionWindows(sink);

    wizard.BitBtn1Click();  // "Dodaj podatke"
    sink.save(&wizard, QStringLiteral("wizard_konec"));

    // The about box is parented to the wizard and saved like the other windows.
    TfOProgramu about(&wizard);
    about.show();
    sink.save(&about, QStringLiteral("o_programu"));
    about.close();
    return 0;
}

int takeScreenshots(GuiSession& session, const QString& folder, const QString& company,
                    const QString& package) {
    QDir().mkpath(folder);
    int failures = 0;
    // A hidden window is shown first, and pending events are processed so that layout and painting
    // are done before the grab. A failed write is counted and the run goes on.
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
    // Starts at 2 so that an exception leaving the run still gives exit code 2.
    int status = 2;
    try {
        status =
            pictureRun(session, sink, company, package.toStdString(), session.core.env.tempDir);
    } catch (const std::exception& e) {
        std::cerr << "kvo: " << e.what() << "\n";
    }
    // For example, a run answering 0 with one failed write gives 1, and a run answering 2 gives 2
    // whatever the writes did.
    return status != 0 ? status : (failures == 0 ? 0 : 1);
}

}  // namespace kvo::gui
