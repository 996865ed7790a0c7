#include "gui/wizard_window.h"

#include "gui/screenshots.h"

namespace kvo::gui {

TfKVO::TfKVO(GuiSession& session, QWidget* parent) : QDialog(parent), session_(session) {}

void screenshotWizard(ScreenshotSink&) {}

}  // namespace kvo::gui
