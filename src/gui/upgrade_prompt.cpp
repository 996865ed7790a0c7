/*
 * Asks `checkForUpgrade` with a fetch callback bound to the configured CA file. It stops quietly
 * when no offer comes back or the user does not answer Yes; `prepareUpgrade` runs before the
 * browser is opened on the offer's download URL.
 */
#include "gui/upgrade_prompt.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "gui/qt_ui.h"
#include "kvo/settings/global_settings.h"
#include "kvo/startup/upgrade_check.h"

namespace kvo::gui {

void offerUpgrade(const GlobalSettings& global, const std::filesystem::path& progDir,
                  const std::string& currentVersion) {
    const std::filesystem::path caFile = global.caDatoteka;
    const auto offer = checkForUpgrade(
        global.nadgradnja, currentVersion,
        [&caFile](const std::string& url) { return fetchVersionInfo(url, caFile); });
    if (!offer)
        return;
    const auto answer = QMessageBox::warning(
        nullptr, QString::fromUtf8(kUpgradeCaption.data(), kUpgradeCaption.size()),
        toDisplayText(std::string(kUpgradeQuestion)), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    prepareUpgrade(progDir);
    QDesktopServices::openUrl(QUrl(QString::fromStdString(offer->downloadUrl)));
}

}  // namespace kvo::gui
