#include "gui/screenshots.h"

namespace kvo::gui {

void screenshotWizard(ScreenshotSink&) {}

}  // namespace kvo::gui
