#pragma once
// What the end-to-end tests compare the books by: every record of a table (deleted ones left
// out), each field but the memos by name as its text.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "xbase/dbf/dbf_table.h"

namespace kvo::test {

using Record = std::map<std::string, std::string>;

// `oem`: the table stores code page 852 text (the books' tables); else Windows-1250 (the
// conversion table).
inline std::vector<Record> records(const std::filesystem::path& dbf, bool oem = true) {
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    options.codePage = oem ? xbase::CodePage::Cp852 : xbase::CodePage::Cp1250;
    auto table = xbase::DbfTable::open(dbf, options);
    std::vector<Record> out;
    for (table->goTop(); !table->eof(); table->next()) {
        Record r;
        for (int f = 1; f <= table->fieldCount(); ++f) {
            if (table->fieldType(f) != 'M')
                r[table->fieldName(f)] = table->getText(f);
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace kvo::test
