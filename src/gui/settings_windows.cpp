#include "gui/settings_windows.h"

#include <QToolButton>
#include <exception>

#include "gui/gui_session.h"
#include "gui/qt_ui.h"
#include "gui/reading_settings_window.h"
#include "gui/screenshots.h"
#include "gui/settings_dialog.h"
#include "gui/source_location_window.h"

namespace kvo::gui {

void openSettingsDialog(QWidget* parent, GuiSession& session) {
    // The source locations and the location in use stay what they were, whatever the dialog
    // re-read or stored: a run's chosen location must not change under it.
    CompanySettings& settings = session.core.company.settings;
    const std::string cId = settings.text("c_ID");
    const std::string suffix = settings.locationSuffix();
    try {
        TFNast dialog(session, parent);
        dialog.exec();
    } catch (const std::exception& e) {
        // The company file could not be read: the dialog does not open.
        QtUi(parent).message("", e.what(), MessageKind::Plain);
    }
    settings.set("c_ID", cId);
    settings.setLocationSuffix(suffix);
}

void openReadingSettingsDialog(QWidget* parent, GuiSession& session) {
    TFNastBranja dialog(session, parent);
    dialog.exec();
}

std::optional<std::size_t> chooseSourceLocationWindow(QWidget* parent,
                                                      const std::vector<std::string>& entries) {
    TfIzbiraID dialog(entries, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

void screenshotSettingsWindows(ScreenshotSink& sink) {
    {
        CompanySettings& settings = sink.session.core.company.settings;
        const std::string cId = settings.text("c_ID");
        const std::string suffix = settings.locationSuffix();
        TFNast dialog(sink.session);
        dialog.show();
        for (int i = 0; i < dialog.pageCount(); ++i) {
            dialog.showPage(i);
            sink.save(&dialog, QStringLiteral("TFNast_%1").arg(i + 1, 2, 10, QChar('0')));
        }
        // The VAT choice of the first row, over the tables the run opened.
        dialog.showPage(2);
        if (auto* choose = dialog.findChild<QToolButton*>(QStringLiteral("SpeedButton2_0")))
            choose->click();
        dialog.close();
        settings.set("c_ID", cId);
        settings.setLocationSuffix(suffix);
    }
    {
        TFNastBranja dialog(sink.session);
        dialog.show();
        sink.save(&dialog, QStringLiteral("TFNastBranja"));
        dialog.close();
    }
    {
        // The location choice as a company with two locations sees it.
        TfIzbiraID dialog({"1,Trgovina 1", "2,Trgovina 2,5000"});
        dialog.show();
        sink.save(&dialog, QStringLiteral("TfIzbiraID"));
        dialog.close();
    }
}

}  // namespace kvo::gui
