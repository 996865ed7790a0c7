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

// The conversion-table editor for the loaded company, modal to `parent`. `clientPartners`: the
// client's partner list POPAS while a read package holds it open (its partners are then
// described under the client code), else null.
void openConversionEditor(QWidget* parent, GuiSession& session,
                          xbase::IndexedTable* clientPartners = nullptr);
// The partner search as partner insertion opens it: the chosen partner's code, or nullopt for
// "Dodaj stranko".
std::optional<std::string> searchPartnerWindow(QWidget* parent, GuiSession& session,
                                               const PartnerSearch& search);

}  // namespace kvo::gui
