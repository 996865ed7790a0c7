#pragma once
// The hidden run that takes the documentation's pictures (`kvo --screenshots DIR`): the wizard
// chooses and loads the demo company and transfers its client's package, both phases, as a
// user would; every window that run opens is saved as it shows it (PictureTaker), and between
// the phases the settings and the conversion table are opened over the company as the run left
// it. Nothing is filled in for the pictures.

#include <QString>
#include <filesystem>

namespace kvo::gui {

struct GuiSession;
struct ScreenshotSink;

// The run itself: `company` is the company folder to choose (empty: the first of the data
// area's list), `package` the archive to give when the run asks for it, `logFolder` where its
// log files go. Answers 0 when both phases ran, 2 when the company could not be loaded or the
// package not read (what was shown up to then is saved all the same).
int pictureRun(GuiSession& session, ScreenshotSink& sink, const QString& company,
               const std::filesystem::path& package, const std::filesystem::path& logFolder);

// The pictures as PNG files in `folder` (each path printed on standard output as it is
// written). Answers the process exit code: 0 when every picture was written after a whole run.
int takeScreenshots(GuiSession& session, const QString& folder, const QString& company,
                    const QString& package);

}  // namespace kvo::gui
