#include "gui/settings_windows.h"

#include "gui/screenshots.h"

namespace kvo::gui {

void openSettingsDialog(QWidget*, GuiSession&) {}

void openReadingSettingsDialog(QWidget*, GuiSession&) {}

std::optional<std::size_t> chooseSourceLocationWindow(QWidget*, const std::vector<std::string>&) {
    return std::nullopt;
}

void screenshotSettingsWindows(ScreenshotSink&) {}

}  // namespace kvo::gui
