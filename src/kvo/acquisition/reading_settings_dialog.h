#pragma once
// The reading-settings dialog ("Nastavitev branja podatkov") without its window: what it opens
// with and what "V redu" changes. The folder and archive name it confirms are where the next
// reading phase looks (the company context's SourceDir and ZipName), at once and without
// loading the company again; they are also written to the company settings file.

#include "kvo/settings/ini_file.h"
#include "kvo/settings/source_locations.h"
#include "kvo/store/company_context.h"

namespace kvo {

// The dialog's fields on opening: SourceDir, ZipName, c_ID and FTPprenos of the loaded company.
ReadingSettings readingDialogValues(const CompanyContext& company);

// "V redu": SourceDir := the folder with a trailing separator, ZipName := the file name, and
// the keys storeReadingSettings writes. Throws xbase::Error when the file cannot be written
// (then nothing in memory has changed).
void acceptReadingSettings(const ReadingSettings& values, CompanyContext& company,
                           IniFile& companyFile);

}  // namespace kvo
