#pragma once
// Pictures of every window for the documentation (`scripts/screenshots`): each group of windows
// shows its windows filled from the loaded demo company and hands them to the sink, which
// saves one PNG per window.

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

// One per group of windows; each shows its windows, saves them and closes them again.
void screenshotWizard(ScreenshotSink& sink);
void screenshotSettingsWindows(ScreenshotSink& sink);
void screenshotConversionWindows(ScreenshotSink& sink);
void screenshotImportWindows(ScreenshotSink& sink);

}  // namespace kvo::gui
