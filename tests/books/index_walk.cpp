/*
 * Reads built book tables back through the xbase engine for the books tests. walkIndex opens a
 * table together with its index file and verifies that file. It then hands each order in turn to
 * walkTag, which steps through the table under that order and collects keys and record numbers.
 * readRecords reads every record in natural order, without any index, as trimmed field text.
 */
#include "index_walk.h"

#include "books/table_writer.h"
#include "xbase/index/indexed_table.h"

namespace kvo::books::testing {

namespace {

// Switches the table to this order only for the walk and then clears it, so the next tag starts
// from natural order. A record the order gives no key for is listed as "<no key>", so keys and
// recnos always stay the same length.
TagWalk walkTag(xbase::DbfTable& table, xbase::Order& order) {
    TagWalk walk{order.tagName(), order.keyExpression(), {}, {}};
    table.setOrder(&order);
    for (table.goTop(); !table.eof(); table.skip()) {
        // The key is worked out from the record's own bytes with the order's expression, while the
        // sequence comes from the index file. An index entry out of step with its record therefore
        // shows up as a key out of sort.
        const auto key = order.keyOf(table.recno(), table.recordBytes());
        walk.keys.push_back(key.value_or("<no key>"));
        walk.recnos.push_back(table.recno());
    }
    table.setOrder(nullptr);
    return walk;
}

}  // namespace

// verify() runs before any tag is walked, so a damaged file throws here rather than giving a
// partial walk.
IndexWalk walkIndex(const BuiltTable& built, const TableSchema& schema, IndexKind kind) {
    auto indexed = xbase::IndexedTable::open(built.table, tableOptions(schema, kind));
    auto& file = indexed->openIndex(built.index);
    file.verify();
    IndexWalk walk{indexed->table().recordCount(), {}};
    // Orders are numbered from 1 to orderCount inclusive, and pushing them in that order keeps the
    // tags in the file's tag order.
    for (std::size_t i = 1; i <= indexed->orderCount(); ++i) {
        walk.tags.push_back(walkTag(indexed->table(), *indexed->orderAt(i)));
    }
    return walk;
}

std::vector<Record> readRecords(const std::filesystem::path& path, const TableSchema& schema,
                                IndexKind kind) {
    auto table = xbase::DbfTable::open(path, tableOptions(schema, kind));
    std::vector<Record> records;
    // Record numbers start at 1; go() also lands on deleted records, so the vector index plus one
    // is always the record number.
    for (std::uint32_t recno = 1; recno <= table->recordCount(); ++recno) {
        table->go(recno);
        Record record;
        for (int field = 1; field <= table->fieldCount(); ++field) {
            std::string text = table->fieldType(field) == 'D' ? table->getDate(field).toString()
                                                              : table->getText(field);
            // Strips leading blanks only. An all-blank value has no non-blank character, so npos
            // makes the whole text erased and it reads back as "". For example "  12.50" becomes
            // "12.50".
            text.erase(0, text.find_first_not_of(' ') == std::string::npos
                              ? text.size()
                              : text.find_first_not_of(' '));
            record[table->fieldName(field)] = text;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace kvo::books::testing
