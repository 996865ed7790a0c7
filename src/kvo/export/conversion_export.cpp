/*
 * Writes a conversion table to an .xlsx workbook with libxlsxwriter. The sheet holds a bold header
 * row, then one row per ConversionRow with its two codes and, when present, its entry date.
 * Failures throw std::runtime_error naming the file. A WorkbookCloser owns the workbook until it
 * is closed explicitly at the end.
 */
#include "kvo/export/conversion_export.h"

#include <xlsxwriter.h>

#include <memory>
#include <stdexcept>

namespace kvo {

namespace {

// Closes a workbook that is still open when an exception leaves writeConversionWorkbook.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook != nullptr)
            workbook_close(workbook);
    }
};

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error("Datoteke " + file.string() + " ni mogoče zapisati: " + what);
}

}  // namespace

std::filesystem::path conversionExportPath(const std::filesystem::path& folder) {
    return folder / "euvoz.xlsx";
}

void writeConversionWorkbook(const std::filesystem::path& file, const std::string& sheetName,
                             const std::vector<ConversionRow>& rows) {
    const std::string name = file.string();
    // Rows go out one by one in order, so the workbook never holds the whole table; strings
    // are then written into the sheet itself.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(name.c_str(), &options));
    if (!workbook)
        fail(file, "ni pomnilnika za zvezek");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetName.c_str());
    if (sheet == nullptr)
        fail(file, "neveljavno ime lista \"" + sheetName + "\"");
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    worksheet_set_column(sheet, 0, 1, 14, nullptr);
    worksheet_set_column(sheet, 2, 2, 12, nullptr);

    lxw_error error = LXW_NO_ERROR;
    // Keeps only the first write error, so later writes still run and the first cause is the one
    // reported.
    const auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && error == LXW_NO_ERROR)
            error = e;
    };
    check(worksheet_write_string(sheet, 0, 0, "Iz šifre", bold));
    check(worksheet_write_string(sheet, 0, 1, "V šifro", bold));
    check(worksheet_write_string(sheet, 0, 2, "Datum vnosa", bold));
    lxw_row_t r = 1;
    for (const ConversionRow& row : rows) {
        check(worksheet_write_string(sheet, r, 0, row.source.c_str(), nullptr));
        check(worksheet_write_string(sheet, r, 1, row.dest.c_str(), nullptr));
        // An empty date leaves the third cell blank.
        if (!row.date.empty()) {
            lxw_datetime date{row.date.year(), row.date.month(), row.date.day(), 0, 0, 0};
            check(worksheet_write_datetime(sheet, r, 2, &date, dateFormat));
        }
        ++r;
    }
    // release() hands the workbook over to this explicit close, so the closer does not close it a
    // second time; the file is written here, after all rows.
    const lxw_error closed = workbook_close(workbook.release());
    // A write error is reported ahead of a close error.
    if (error != LXW_NO_ERROR)
        fail(file, lxw_strerror(error));
    if (closed != LXW_NO_ERROR)
        fail(file, lxw_strerror(closed));
}

}  // namespace kvo
