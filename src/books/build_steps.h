#pragma once
// Steps the company and package builders share: option checks and the rows of one table.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "books/records.h"
#include "books/schemas.h"

namespace kvo::books {

// Whether `code` (upper case) is among `codes` (any case).
bool listed(const std::set<std::string>& codes, const std::string& code);

// Throws std::invalid_argument naming `option` when a code of `codes` is not in `known`.
void checkCodes(const std::set<std::string>& codes, const std::vector<std::string>& known,
                const char* option);

// `rows` followed by the extra rows of the schema's table, without the values of fields in
// `omitFields` and of variant fields (ORGEVARI, VSTRVARI) that the table was built without.
std::vector<Row> rowsFor(const TableSchema& schema, std::vector<Row> rows,
                         const std::map<std::string, std::vector<Row>>& extra,
                         const std::set<std::string>& omitFields);

// Removes the fields named in `omitFields` from the schema.
void dropFields(TableSchema& schema, const std::set<std::string>& omitFields);

}  // namespace kvo::books
