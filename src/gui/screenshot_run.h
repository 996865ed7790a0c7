#pragma once
// The hidden run that takes the documentation's pictures (`kvo --screenshots DIR`): the demo
// company is loaded as the wizard would load it, every group of windows shows its windows
// filled from it, and each is saved as a PNG file in DIR.

#include <QString>

namespace kvo::gui {

struct GuiSession;

// `company`: the company folder to load; empty: the first of the data area's list. Answers the
// process exit code (0 when the company loaded and the pictures were taken).
int takeScreenshots(GuiSession& session, const QString& folder, const QString& company);

}  // namespace kvo::gui
