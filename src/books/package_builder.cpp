/*
 * Writes the client's package into a folder: for each client table not omitted, it builds the
 * schema for the requested variant, drops omitted fields, merges sample and extra rows, writes the
 * table and, if asked, its index, and returns the paths by code.
 */
#include <stdexcept>

#include "books/books_builder.h"
#include "books/build_steps.h"
#include "books/table_writer.h"

namespace kvo::books {

std::map<std::string, BuiltTable> buildClientPackage(const std::filesystem::path& folder,
                                                     const PackageOptions& options) {
    // Checked before the folder is created, so an unknown code throws with nothing written.
    checkCodes(options.omitTables, clientTableCodes(), "omitTables");
    std::filesystem::create_directories(folder);
    const SchemaVariant variant{options.withVstrVari, options.withOrgeVari};
    std::map<std::string, BuiltTable> tables;
    for (const std::string& code : clientTableCodes()) {
        if (listed(options.omitTables, code)) {
            continue;
        }
        TableSchema schema = clientSchema(code, variant);
        dropFields(schema, options.omitFields);
        std::vector<Row> sample =
            options.withRecords ? clientRows(code, options.facts) : std::vector<Row>{};
        const std::vector<Row> rows =
            rowsFor(schema, std::move(sample), options.extraRecords, options.omitFields);
        // The index path stays empty unless buildIndexes is set.
        BuiltTable table{folder / schema.fileName, {}};
        writeTable(table.table, schema, rows, options.kind);
        if (options.buildIndexes) {
            table.index = writeIndex(table.table, schema, options.kind);
        }
        tables[code] = table;
    }
    return tables;
}

}  // namespace kvo::books
