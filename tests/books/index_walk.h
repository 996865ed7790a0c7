#pragma once
// Opens a built table with its index file through the engine and walks every tag: what the
// books tests compare with the schema and the records.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "books/books_builder.h"
#include "books/schemas.h"

namespace kvo::books::testing {

struct TagWalk {
    std::string name;
    std::string keyExpression;
    std::vector<std::string> keys;      // in the order's sequence
    std::vector<std::uint32_t> recnos;  // the records in that sequence
};

struct IndexWalk {
    std::uint32_t records = 0;  // records in the table
    std::vector<TagWalk> tags;  // in the file's tag order
};

// Opens `table.table` (format and code page of `schema` and `kind`), opens `table.index`,
// checks its structure with the engine's verify (which throws on damage) and walks each tag
// from top to bottom, taking each record's key as the tag computes it.
IndexWalk walkIndex(const BuiltTable& table, const TableSchema& schema, IndexKind kind);

// Every record of the table in natural order, deleted ones included: field name to its text
// (getText: trailing blanks removed; dates as "dd.mm.yyyy"; numbers as stored, trimmed).
using Record = std::map<std::string, std::string>;
std::vector<Record> readRecords(const std::filesystem::path& table, const TableSchema& schema,
                                IndexKind kind);

}  // namespace kvo::books::testing
