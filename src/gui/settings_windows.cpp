#include "gui/settings_windows.h"

#include <exception>

#include "gui/gui_session.h"
#include "gui/qt_ui.h"
#include "gui/reading_settings_window.h"
#include "gui/screenshots.h"
#include "gui/settings_dialog.h"
#include "gui/source_location_window.h"
#include "gui/vat_tariff_dialog.h"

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
        dialog.close();
        settings.set("c_ID", cId);
        settings.setLocationSuffix(suffix);
    }
    {
        const std::vector<ServiceTariff> tariffs = {
            {{"9981", 22, "DDV osnovna stopnja"}, "0101", "0102", "0103"},
            {{"9982", 9.5, "DDV znižana stopnja"}, "0104", "0105", "0106"},
            {{"9983", 0, "Oproščeno"}, "0107", "0108", "0109"},
        };
        Tfddv dialog({"9981", 22, "DDV 22 %"}, tariffs, "9981");
        dialog.show();
        sink.save(&dialog, QStringLiteral("Tfddv"));
        dialog.close();
    }
    {
        TFNastBranja dialog(sink.session);
        dialog.show();
        sink.save(&dialog, QStringLiteral("TFNastBranja"));
        dialog.close();
    }
    {
        TfIzbiraID dialog({"1,Trgovina 1", "2,Trgovina 2,5000", "3,Bar"});
        dialog.show();
        sink.save(&dialog, QStringLiteral("TfIzbiraID"));
        dialog.close();
    }
}

}  // namespace kvo::gui
