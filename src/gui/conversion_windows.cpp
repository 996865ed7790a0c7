#include "gui/conversion_windows.h"

#include "gui/screenshots.h"

namespace kvo::gui {

void openConversionEditor(QWidget*, GuiSession&) {}

std::optional<std::string> searchPartnerWindow(QWidget*, GuiSession&, const PartnerSearch&) {
    return std::nullopt;
}

void screenshotConversionWindows(ScreenshotSink&) {}

}  // namespace kvo::gui
