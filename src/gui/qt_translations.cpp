#include "gui/qt_translations.h"

namespace kvo::gui {

bool installQtTranslations(QCoreApplication&) {
    return false;
}

}  // namespace kvo::gui
