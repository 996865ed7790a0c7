#include "gui/conversion_windows.h"

#include <QMessageBox>
#include <QTabBar>
#include <exception>

#include "gui/conversion_editor_window.h"
#include "gui/gui_session.h"
#include "gui/partner_search_window.h"
#include "gui/qt_ui.h"
#include "gui/screenshots.h"
#include "kvo/acquisition/source_tables.h"
#include "kvo/import/partners.h"

namespace kvo::gui {

void openConversionEditor(QWidget* parent, GuiSession& session) {
    // Without a chosen company there is no conversion table to show (nor a folder to make one).
    if (session.core.data.companyDir().empty())
        return;
    // While a read package holds the client's partner list open, its partners are described
    // under their client codes.
    xbase::IndexedTable* clientPartners = nullptr;
    if (session.core.sources && session.core.sources->isOpen(SourceTable::Popa))
        clientPartners = &session.core.sources->table(SourceTable::Popa);
    std::unique_ptr<TFKonv> window;
    try {
        window = std::make_unique<TFKonv>(session, clientPartners, parent);
    } catch (const std::exception& e) {
        // The table could not be opened (held by another program, damaged): nothing to show.
        QMessageBox::critical(parent, "Konverzijska tabela", toDisplayText(e.what()));
        return;
    }
    window->exec();
}

std::optional<std::string> searchPartnerWindow(QWidget* parent, GuiSession& session,
                                               const PartnerSearch& search) {
    if (!session.core.data.isOpen(BookTable::Popa))
        return std::nullopt;
    TfIsciPopa window(session.core.data.table(BookTable::Popa), parent);
    window.setHelpText(toDisplayText(search.help));
    window.setPartnerText(toDisplayText(search.partner));
    window.setCancelCaption("Dodaj stranko");
    if (window.exec() != QDialog::Accepted || window.cPOPACTRL.empty())
        return std::nullopt;
    return window.cPOPACTRL;
}

void screenshotConversionWindows(ScreenshotSink& sink) {
    DataModule& data = sink.session.core.data;
    if (data.companyDir().empty())
        return;
    try {
        TFKonv editor(sink.session, nullptr);
        editor.show();
        auto* tabs = editor.findChild<QTabBar*>("tabs");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            sink.save(&editor, QString("TFKonv_%1").arg(i + 1));
        }
        editor.close();
    } catch (const std::exception&) {
        // No picture of a window whose table cannot be opened.
    }
    const bool openHere = !data.isOpen(BookTable::Popa);
    try {
        if (openHere)
            data.openAllTables();
        TfIsciPopa search(data.table(BookTable::Popa));
        search.setHelpText(toDisplayText(kAddPartnerHelp));
        search.setPartnerText("Originalni naziv stranke: \nLIPA, Trgovina Lipa d.o.o.");
        search.setCancelCaption("Dodaj stranko");
        search.presetSearch("Tr");
        search.show();
        sink.save(&search, "TfIsciPopa");
        search.close();
    } catch (const std::exception&) {
    }
    if (openHere)
        data.closeAllTables();
}

}  // namespace kvo::gui
