#include "gui/import_windows.h"

#include "gui/screenshots.h"

#include <QMessageBox>

#include "gui/qt_ui.h"

namespace kvo::gui {

bool chooseSelectionWindow(QWidget*, GuiSession&, SelectionWindow&) {
    return true;
}

bool chooseStatementsWindow(QWidget*, StatementSelection&) {
    return true;
}

bool editTransactionTypesWindow(QWidget*, GuiSession&, std::vector<TransactionTypeRow>&) {
    return true;
}

void showErrorsWindow(QWidget*, const std::vector<std::string>&) {}

void showSummaryWindow(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("KVO"), toDisplayText(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

void screenshotImportWindows(ScreenshotSink&) {}

}  // namespace kvo::gui
