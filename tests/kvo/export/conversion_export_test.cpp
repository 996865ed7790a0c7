/*
 * Checks the conversion export, which writes rows into an .xlsx workbook. Each test gets a fresh
 * folder named after the process id and the test, removed again in TearDown. The first test reads
 * the workbook's XML parts back with zipMember and looks for the headers, the escaped text, a date
 * stored as a serial number, the row count, the sheet name and the date format; the second checks
 * that a failed write names the file in its exception.
 */
#include "kvo/export/conversion_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "books/package_archive.h"
#include "xbase/io/process.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

class ConversionExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kvo-export-" + std::to_string(xbase::process::id()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ConversionExportTest, TheSheetHoldsTheHeaderAndEveryRow) {
    const fs::path file = conversionExportPath(dir);
    // The export always uses the fixed file name euvoz.xlsx in the given folder.
    EXPECT_EQ(file.filename(), "euvoz.xlsx");
    // The second row holds XML special characters and an empty date, to test escaping and the
    // omission of the date cell.
    writeConversionWorkbook(file, "Računi",
                            {{1, "240001", "240101", xbase::Date::fromYmd(2024, 1, 5)},
                             {2, "Š&<1>", "", xbase::Date()}});
    const std::string sheet = kvo::books::zipMember(file, "xl/worksheets/sheet1.xml");
    for (const char* text :
         {"Iz šifre", "V šifro", "Datum vnosa", "240001", "240101", "Š&amp;&lt;1&gt;"}) {
        EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    }
    // The date is a date cell: 5 January 2024 is day 45296 of the spreadsheet's calendar.
    EXPECT_NE(sheet.find("<v>45296</v>"), std::string::npos) << sheet;
    // Header and two rows, nothing for the empty date.
    EXPECT_NE(sheet.find("<row r=\"3\""), std::string::npos);
    EXPECT_EQ(sheet.find("<row r=\"4\""), std::string::npos);
    // C3 would be the second data row's date cell.
    EXPECT_EQ(sheet.find("r=\"C3\""), std::string::npos);
    EXPECT_NE(kvo::books::zipMember(file, "xl/workbook.xml").find("name=\"Računi\""),
              std::string::npos);
    // The styles hold a day.month.year number format for the date cells.
    EXPECT_NE(kvo::books::zipMember(file, "xl/styles.xml").find("dd.mm.yyyy"), std::string::npos);
}

TEST_F(ConversionExportTest, AnUnwritableFileIsNamedInTheError) {
    const fs::path file = dir / "missing" / "euvoz.xlsx";
    try {
        writeConversionWorkbook(file, "Računi", {});
        // Reached only if the write into a missing folder did not throw.
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kvo
