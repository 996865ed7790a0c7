#pragma once
// Opening the settings windows: the company settings (`TFNast`), the reading settings
// (`TFNastBranja`) and the source-location choice (`TfIzbiraID`).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kvo::gui {

struct GuiSession;

// The company settings dialog, modal to `parent`, for the loaded company.
void openSettingsDialog(QWidget* parent, GuiSession& session);
// The reading-settings dialog, modal to `parent`.
void openReadingSettingsDialog(QWidget* parent, GuiSession& session);
// The source-location choice over the stored entries; the index confirmed, or nullopt.
std::optional<std::size_t> chooseSourceLocationWindow(QWidget* parent,
                                                      const std::vector<std::string>& entries);

}  // namespace kvo::gui
