#pragma once
// Pictures of the windows for the documentation (`scripts/screenshots`, screenshot_run.h): the
// windows a run opens are saved as the run shows them; the groups below show the windows a
// user opens beside the run, over the company as it is, and hand them to the sink, which saves
// one PNG per window.

#include <QString>
#include <functional>

class QWidget;

namespace kvo::gui {

struct GuiSession;

struct ScreenshotSink {
    GuiSession& session;
    // Saves `window` (shown, laid out) as "<name>.png" in the chosen folder.
    std::function<void(QWidget* window, const QString& name)> save;
};

// One per group of windows; each shows its windows, saves them and closes them again. The
// settings dialog's VAT choice opens its window only while a run holds the material tables
// open; that window is modal and saved by whoever answers it (PictureTaker).
void screenshotSettingsWindows(ScreenshotSink& sink);
void screenshotConversionWindows(ScreenshotSink& sink);

}  // namespace kvo::gui
