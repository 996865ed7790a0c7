/*
 * Writes schema rows into table files and names their index files. writeTable creates the table
 * with the options from tableOptions. For each row it appends a record, sets each named field
 * through setField, posts the record, and finally closes the table. setField chooses the
 * conversion by the field's type letter. Every rejected value ends in badValue, which throws
 * std::invalid_argument naming the file, the field and the value.
 */
#include "books/table_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace kvo::books {

namespace {

[[noreturn]] void badValue(const TableSchema& schema, const std::string& field,
                           const std::string& value, const char* what) {
    throw std::invalid_argument("books: " + schema.fileName + ": field " + field + ": " + what +
                                " \"" + value + "\"");
}

// An empty value counts as 0. Otherwise the whole text must parse: "12.5" gives 12.5, while "12,5"
// or "12.5 " stop early and throw. from_chars ignores the locale and takes no leading "+".
double number(const TableSchema& schema, const std::string& field, const std::string& value) {
    if (value.empty()) {
        return 0;
    }
    double result = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, result);
    if (ec != std::errc() || ptr != end) {
        badValue(schema, field, value, "not a number");
    }
    return result;
}

void setField(xbase::DbfTable& table, const TableSchema& schema, const std::string& field,
              const std::string& value) {
    // fieldPos returns 0 for a field the table lacks, and that is reported as an error.
    const int pos = table.fieldPos(field);
    if (pos == 0) {
        badValue(schema, field, value, "no such field for");
    }
    switch (table.fieldType(pos)) {
        case 'N':
            table.setNumber(pos, number(schema, field, value));
            break;
        case 'D': {
            const auto date = xbase::Date::parse(value);
            if (!date) {
                badValue(schema, field, value, "not a date");
            }
            table.setDate(pos, *date);
            break;
        }
        // Only exactly "T" gives true; "t", "Y" and the empty text all give false.
        case 'L':
            table.setLogical(pos, value == "T");
            break;
        case 'M':
            table.setMemo(pos, value);
            break;
        // Character fields and any other type take the text as given.
        default:
            table.setText(pos, value);
            break;
    }
}

// True for any name without a lowercase letter, including a name of digits only or an empty one.
bool allUpper(const std::string& name) {
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char ch) { return std::islower(ch) != 0; });
}

}  // namespace

xbase::DbfOptions tableOptions(const TableSchema& schema, IndexKind kind) {
    xbase::DbfOptions options;
    options.codePage = schema.oemText ? xbase::CodePage::Cp852 : xbase::CodePage::Cp1250;
    options.mode = xbase::OpenMode::Exclusive;
    // Every kind other than Cdx gets the NSX lock family.
    options.family = kind == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
    return options;
}

void writeTable(const std::filesystem::path& path, const TableSchema& schema,
                const std::vector<Row>& rows, IndexKind kind) {
    // Fields a row does not name are not set for that record.
    auto table = xbase::DbfTable::create(path, schema.fields, tableOptions(schema, kind));
    for (const Row& row : rows) {
        table->append();
        for (const auto& [field, value] : row) {
            setField(*table, schema, field, value);
        }
        table->post();
    }
    table->close();
}

std::filesystem::path indexPath(const std::filesystem::path& tablePath, const IndexSpec& index,
                                IndexKind kind) {
    std::string ext = kind == IndexKind::Cdx ? ".cdx" : ".nsx";
    // "racnindx" keeps ".cdx" and "KVOKONV" gets ".NSX". A mixed name such as "Racn" has a
    // lowercase letter, so it keeps the lowercase extension.
    if (allUpper(index.name)) {
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    }
    return tablePath.parent_path() / (index.name + ext);
}
}  // namespace kvo::books
