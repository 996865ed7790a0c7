// Texts go in as UTF-8 and are stored in the table's code page: CP852 in the suite's and the
// client's tables, Windows-1250 in the conversion table.

#include <gtest/gtest.h>

#include "../xbase/io/temp_dir.h"
#include "books/books_builder.h"
#include "books/table_writer.h"
#include "xbase/dbf/dbf_table.h"

namespace kvo::books {
namespace {

std::string rawText(const BuiltTable& built, const TableSchema& schema, IndexKind kind,
                    const char* field, std::uint32_t recno) {
    auto table = xbase::DbfTable::open(built.table, tableOptions(schema, kind));
    table->go(recno);
    const int pos = table->fieldPos(field);
    return std::string(table->getRaw(pos));
}

TEST(BooksTextTest, StoredInTheTablesCodePage) {
    xbase::testing::TempDir dir("books-text");
    CompanyOptions o;
    o.extraRecords["KVOKONV"] = {{{"KVOCTRL", "POPA"}, {"KVOPOM1", "Šč"}}};
    o.extraRecords["POPA"] = {{{"POPACTRL", "0200"}, {"POPANAZI", "Šč"}}};
    const BuiltCompany company = buildDataRoot(dir.path(), {o}).at(0);

    const std::uint32_t lastPartner = serviceRows("POPA", {}).size() + 1;
    EXPECT_EQ(rawText(company.tables.at("POPA"), serviceSchema("POPA"), company.kind, "POPANAZI",
                      lastPartner)
                  .substr(0, 2),
              "\xE6\x9F");  // CP852
    EXPECT_EQ(
        rawText(company.tables.at("KVOKONV"), serviceSchema("KVOKONV"), company.kind, "KVOPOM1", 1)
            .substr(0, 2),
        "\x8A\xE8");  // Windows-1250
}

}  // namespace
}  // namespace kvo::books
