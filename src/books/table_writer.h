#pragma once
// Writes the test books' tables and index files through the engine.

#include <filesystem>
#include <vector>

#include "books/records.h"
#include "books/schemas.h"
#include "kvo/app/environment.h"
#include "xbase/dbf/dbf_table.h"

namespace kvo::books {

// How the books open a table of `schema` for building: exclusive, with the schema's code page
// and the lock family of `kind`.
xbase::DbfOptions tableOptions(const TableSchema& schema, IndexKind kind);

// Creates the table `schema` at `path` (replacing a file there) in the format of `kind` (CDX:
// FoxPro table, FPT memo; NSX: SIx table, SMT memo) and appends `rows` in order. Text fields
// are stored in CP852 (Windows-1250 when the schema has no OEM text). Throws
// std::invalid_argument naming the table when a row names a field the table lacks or gives a
// value its field cannot take; engine failures throw xbase::Error.
void writeTable(const std::filesystem::path& path, const TableSchema& schema,
                const std::vector<Row>& rows, IndexKind kind);

// Builds the index file of `schema.index` beside the table at `path`, with every tag in order,
// in the format of `kind`. The file is named after the index with the extension in the case
// of the name ("racnindx.cdx", "KVOKONV.NSX"). Returns the index file's path.
std::filesystem::path writeIndex(const std::filesystem::path& path, const TableSchema& schema,
                                 IndexKind kind);

// The path of the index file writeIndex() builds.
std::filesystem::path indexPath(const std::filesystem::path& tablePath, const IndexSpec& index,
                                IndexKind kind);

}  // namespace kvo::books
