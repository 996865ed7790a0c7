#pragma once
// The conversion table's pairs as a spreadsheet: one worksheet with a header row ("Iz šifre",
// "V šifro", "Datum vnosa") and one row per pair, the entry date a real date cell shown as
// "dd.mm.yyyy". The file is an .xlsx workbook.

#include <filesystem>
#include <string>
#include <vector>

#include "kvo/store/conversion_editor.h"

namespace kvo {

// The file the editor's export writes, in `folder`.
std::filesystem::path conversionExportPath(const std::filesystem::path& folder);

// Writes `rows` to `file` (replaced when it exists) on a worksheet named `sheetName`. Throws
// std::runtime_error naming the file when the workbook cannot be written.
void writeConversionWorkbook(const std::filesystem::path& file, const std::string& sheetName,
                             const std::vector<ConversionRow>& rows);

}  // namespace kvo
