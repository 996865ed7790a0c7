#pragma once
// Qt's own texts (the buttons of message boxes, the file dialog, the context menus of edits)
// in Slovenian, from the Qt translations the system has installed.

class QCoreApplication;

namespace kvo::gui {

// Installs the Slovenian Qt translations into `app`, which owns them from then on. Answers
// false when the system has none (Qt's texts then stay English).
bool installQtTranslations(QCoreApplication& app);

}  // namespace kvo::gui
