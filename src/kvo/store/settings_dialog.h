#pragma once
// The settings dialog (`TFNast`) without its window: what opening re-reads into the loaded
// settings, and what "V redu" does with the values the window collected. The window edits a
// copy of the loaded settings; only a confirmation hands the copy back and writes it, so
// "Preklic" leaves the file (and everything but the re-read) as it was.
//
// The conversion grids edit the data module's caches directly; the conversion table follows
// them only when a confirmation finds it open (during and after a run).

#include <optional>
#include <string>
#include <string_view>

#include "kvo/settings/company_settings.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/conversion_caches.h"
#include "kvo/store/conversion_table.h"

namespace kvo {

// Opening: re-reads the dialog's part of the company file with the dialog's defaults into the
// loaded settings (this stays even when the dialog is cancelled). The location suffix stays.
void reopenSettings(CompanySettings& settings, const IniFile& companyFile);

// The business year as typed: blanks around it are ignored, a blank text is 0; nothing when
// the text is not a whole number.
std::optional<int> parseBusinessYear(std::string_view text);

// Fills the empty date or number of every kind whose mode asks for one, from PoslovnoLeto:
// a date becomes 1 January of the year, a number leto2(year) + "0001"; each kind (and, for
// received invoices, each of its two dates) fills its own key. A business year that gives no
// calendar date (0) leaves the dates empty.
void fillSelectionDefaults(CompanySettings& values);

// Writes the dialog's keys to the company file: section Setup, the location section
// ("Setup" + suffix) for the twenty-four transaction types. One replacement of the file, so a
// failure leaves the old file whole. Throws xbase::Error when the file cannot be written.
void writeSettingsFile(const CompanySettings& values, IniFile& companyFile);

// What "V redu" needs besides the collected values.
struct SettingsConfirm {
    CompanySettings& loaded;      // the company's loaded settings
    IniFile& companyFile;         // kvoini.dbf
    ConversionTable& conversion;  // rewritten from the caches when it is open
    const ConversionCaches& caches;
};

// "V redu": `collected` holds every control's value except the business year, which comes as
// typed. A business year that is no number gives a message for the user and changes nothing
// (the dialog stays open). Otherwise: PoslovnoLeto set, izvor with its trailing separator, the
// ask keys on, the selection defaults filled; the loaded settings become the collected ones,
// the file is written and, when the conversion table is open, its VPRO, VPRZ and VDOK entries
// are replaced by the caches' rows in one transaction. Returns the message, or nothing.
std::optional<std::string> confirmSettings(CompanySettings collected, std::string_view yearText,
                                           const SettingsConfirm& target);

}  // namespace kvo
