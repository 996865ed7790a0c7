/*
 * Holds the table-code and field helpers behind buildCompany. listed and checkCodes compare option
 * sets case-blind against upper-case codes. dropFields trims a schema, and rowsFor then cleans
 * rows against that trimmed schema.
 */
#include "books/build_steps.h"

#include <algorithm>
#include <stdexcept>

#include "books/ascii.h"

namespace kvo::books {

// Only the set's entries are folded, so `code` must already be upper case.
bool listed(const std::set<std::string>& codes, const std::string& code) {
    for (const std::string& c : codes) {
        if (upperAscii(c) == code) {
            return true;
        }
    }
    return false;
}

// Throws at the first code not in `known`, naming the option and the code as given.
void checkCodes(const std::set<std::string>& codes, const std::vector<std::string>& known,
                const char* option) {
    for (const std::string& c : codes) {
        if (std::find(known.begin(), known.end(), upperAscii(c)) == known.end()) {
            throw std::invalid_argument(std::string("books: ") + option + ": no table " + c);
        }
    }
}

std::vector<Row> rowsFor(const TableSchema& schema, std::vector<Row> rows,
                         const std::map<std::string, std::vector<Row>>& extra,
                         const std::set<std::string>& omitFields) {
    // Extra rows are matched to the schema by case-blind code and appended after the given rows,
    // keeping their order.
    for (const auto& [code, more] : extra) {
        if (upperAscii(code) == schema.code) {
            rows.insert(rows.end(), more.begin(), more.end());
        }
    }
    for (Row& row : rows) {
        std::erase_if(row, [&](const auto& value) {
            const std::string name = upperAscii(value.first);
            const bool inTable = std::any_of(schema.fields.begin(), schema.fields.end(),
                                             [&](const auto& f) { return f.name == name; });
            const bool variant = name == "ORGEVARI" || name == "VSTRVARI";
            // Omitted fields go from every row. ORGEVARI and VSTRVARI go only when the schema
            // lacks them; any other unknown name stays in the row for the writer.
            return listed(omitFields, name) || (variant && !inTable);
        });
    }
    return rows;
}

// Must run before rowsFor, which tests inTable against the trimmed field list.
void dropFields(TableSchema& schema, const std::set<std::string>& omitFields) {
    std::erase_if(schema.fields, [&](const auto& f) { return listed(omitFields, f.name); });
}

}  // namespace kvo::books
