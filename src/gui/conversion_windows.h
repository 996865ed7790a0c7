#pragma once
// Opening the conversion-table editor (`TFKonv`) and the partner search (`TfIsciPopa`).

#include <optional>
#include <string>

#include "kvo/ui/ui.h"

class QWidget;

namespace xbase {
class IndexedTable;
}

namespace kvo::gui {

struct GuiSession;

// The conversion-table editor for the loaded company, modal to `parent`.
void openConversionEditor(QWidget* parent, GuiSession& session);
// The partner search as partner insertion opens it: the chosen partner's code, or nullopt for
// "Dodaj stranko".
std::optional<std::string> searchPartnerWindow(QWidget* parent, GuiSession& session,
                                               const PartnerSearch& search);

}  // namespace kvo::gui
