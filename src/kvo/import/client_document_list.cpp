/*
 * Builds the list of one kind of the client's documents for display. specs pairs each vrsta with a
 * source table, a caption, its columns and the amount column. clientDocumentList formats each
 * record of every matching open table with shown.
 */
#include "kvo/import/client_document_list.h"

#include <cstdio>

namespace kvo {

namespace {

struct ListSpec {
    int vrsta;
    SourceTable table;
    const char* caption;
    std::vector<ClientDocumentList::Column> columns;
    const char* amount;  // the column shown with two decimals
};

// Built once, on first use.
const std::vector<ListSpec>& specs() {
    static const std::vector<ListSpec> lists{
        {1,
         SourceTable::Racn,
         "Računi, ki jih je poslala stranka",
         {{"RACNCTRL", "Št.rač."},
          {"RACNVDOK", "VD"},
          {"RACNPOPA", "Popa"},
          {"RACNNAZI", "Naziv"},
          {"RACNDATU", "Dat.rač."},
          {"RACNDATK", "Dat.DUR"},
          {"RACNVRPR", "VP"},
          {"RACNVRPS", "VPs"},
          {"RACNVRPA", "VPa"},
          {"RACNVRPQ", "VPq"},
          {"RACNZNES", "Znesek"}},
         "RACNZNES"},
        {2,
         SourceTable::Stro,
         "Prejeti računi, ki jih je poslala stranka",
         {{"STROCTRL", "Št.rač."},
          {"STROVDOK", "VD"},
          {"STRODATU", "Dat.dok."},
          {"STRODATD", "Dat.knj."},
          {"STRODATE", "Dat.prej."},
          {"STRODATF", "Dat.DDV"},
          {"STRODATK", "Dat.DUR"},
          {"STROPOPA", "Popa"},
          {"STRONAZI", "Naziv"},
          {"STROZNES", "Znesek"}},
         "STROZNES"},
    };
    return lists;
}

// A missing field (position 0) gives an empty cell. An amount of 1234.5 shows as "1234.50". A 'D'
// field goes through the date's toString.
std::string shown(const xbase::DbfTable& t, const std::string& name, bool amount) {
    const int pos = t.fieldPos(name);
    if (pos == 0)
        return {};
    if (amount) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f", t.getNumber(pos));
        return buffer;
    }
    if (t.fieldType(pos) == 'D')
        return t.getDate(pos).toString();
    return t.getText(pos);
}

}  // namespace

ClientDocumentList clientDocumentList(SourceTables& source, int vrsta) {
    ClientDocumentList list;
    // An unknown vrsta or a closed table leaves the caption, columns and rows empty.
    for (const ListSpec& spec : specs()) {
        if (spec.vrsta != vrsta || !source.isOpen(spec.table))
            continue;
        list.caption = spec.caption;
        list.columns = spec.columns;
        for (auto& column : list.columns)
            column.amount = column.field == spec.amount;
        xbase::IndexedTable& table = source.table(spec.table);
        // Order 1 sets the row order.
        table.setOrder(std::size_t{1});
        xbase::DbfTable& t = table.table();
        for (t.goTop(); !t.eof(); t.next()) {
            std::vector<std::string> row;
            for (const auto& column : spec.columns)
                row.push_back(shown(t, column.field, column.field == spec.amount));
            list.rows.push_back(std::move(row));
        }
    }
    return list;
}

}  // namespace kvo
