#include "books/table_writer.h"
#include "xbase/index/indexed_table.h"

namespace kvo::books {

std::filesystem::path writeIndex(const std::filesystem::path& path, const TableSchema& schema,
                                 IndexKind kind) {
    const std::filesystem::path index = indexPath(path, schema.index, kind);
    // Both kinds go through the table facade; the file's kind follows the table options. A
    // file named after the table (KVOKONV) is the table's structural index and gets its flag.
    auto indexed = xbase::IndexedTable::open(path, tableOptions(schema, kind));
    for (const TagSpec& tag : schema.index.tags) {
        indexed->createTag(index, tag.name, tag.keyExpression);
    }
    indexed->closeAllIndexes();
    return index;
}

}  // namespace kvo::books
