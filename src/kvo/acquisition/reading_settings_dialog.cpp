/*
 * Fills and confirms the reading-settings dialog's values through the company context.
 */
#include "kvo/acquisition/reading_settings_dialog.h"

namespace kvo {

ReadingSettings readingDialogValues(const CompanyContext& company) {
    ReadingSettings values = readingSettingsOf(company.settings);
    values.izvor = company.sourceDir;
    values.imezipa = company.zipName;
    return values;
}

void acceptReadingSettings(const ReadingSettings& values, CompanyContext& company,
                           IniFile& companyFile) {
    // The settings are changed on a copy and assigned only after the store succeeds, so a throw
    // leaves company unchanged.
    CompanySettings settings = company.settings;
    storeReadingSettings(values, settings, companyFile);
    company.settings = std::move(settings);
    company.sourceDir = company.settings.text("izvor");
    company.zipName = values.imezipa;
}

}  // namespace kvo
