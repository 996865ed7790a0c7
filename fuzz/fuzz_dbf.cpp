// Fuzz target for the table engine: the input is a table and its memo file, split by a 2-byte
// little-endian length in front: [length][table bytes][memo bytes]. The memo bytes are stored
// under every memo extension, so whichever memo kind the version byte names is there. Opening,
// reading every record, field and memo must end in values or a clean xbase::Error.
// Then the table is written as damaged as it is (in shared use when the input's length is odd):
// record 1 edited, a record with memo texts appended, a deletion mark set and cleared. Whatever
// the damage, every other record and every memo text that read before must read the same after.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "xbase/date.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"

namespace {

void readField(const xbase::DbfTable& table, int field) {
    try {
        switch (table.fieldType(field)) {
            case 'N':
            case 'F':
            case 'I':
            case 'B':
            case 'Y':
                table.getNumber(field);
                break;
            case 'D':
            case 'T':
                table.getDate(field);
                break;
            case 'L':
                table.getLogical(field);
                break;
            case 'M':
                table.getMemo(field);
                break;
            default:
                table.getRaw(field);
                break;
        }
        table.getPaddedText(field);
    } catch (const xbase::Error&) {
    }
}

// What records 2 and on hold, as far as they read: raw bytes and memo texts per field.
using Snapshot = std::map<std::pair<std::uint32_t, int>, std::string>;

Snapshot snapshot(xbase::DbfTable& table) {
    Snapshot out;
    try {
        for (table.go(2); !table.eof(); table.skip()) {
            const std::uint32_t recno = table.recno();
            for (int field = 1; field <= table.fieldCount(); ++field) {
                try {
                    out[{recno, field}] = table.fieldType(field) == 'M'
                                              ? table.getMemo(field)
                                              : std::string(table.getRaw(field));
                } catch (const xbase::Error&) {
                }
            }
        }
    } catch (const xbase::Error&) {
    }
    return out;
}

void setField(xbase::DbfTable& table, int field, bool withMemo) {
    try {
        switch (table.fieldType(field)) {
            case 'N':
            case 'F':
            case 'B':
            case 'Y':
                table.setNumber(field, 12.5);
                break;
            case 'I':
                table.setInteger(field, 7);
                break;
            case 'D':
            case 'T':
                table.setDate(field, xbase::Date::fromYmd(2024, 2, 29));
                break;
            case 'L':
                table.setLogical(field, true);
                break;
            case 'M':
                if (withMemo)
                    table.setMemo(field, std::string(150, 'm'));
                break;
            default:
                table.setText(field, "fuzz");
                break;
        }
    } catch (const xbase::Error&) {
    }
}

void write(xbase::DbfTable& table) {
    try {
        table.go(1);
        if (!table.eof()) {
            for (int field = 1; field <= table.fieldCount(); ++field) {
                if (table.fieldType(field) != 'M')
                    setField(table, field, false);
            }
            table.commit();
        }
    } catch (const xbase::Error&) {
    }
    try {
        table.append();
        for (int field = 1; field <= table.fieldCount(); ++field)
            setField(table, field, true);
        table.commit();
        table.deleteRecord();
        table.recall();
        table.commit();
    } catch (const xbase::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const std::size_t tableLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    xbase::MemoryFileSystem fs;
    fs.setContents("T.DBF", bytes.substr(0, tableLength));
    for (const char* memo : {"T.FPT", "T.SMT", "T.DBT"})
        fs.setContents(memo, bytes.substr(tableLength));

    xbase::DbfOptions options;
    options.fileSystem = &fs;
    options.mode = size % 2 == 1 ? xbase::OpenMode::ReadWrite : xbase::OpenMode::Exclusive;
    std::unique_ptr<xbase::DbfTable> table;
    try {
        table = xbase::DbfTable::open("T.DBF", options);
    } catch (const xbase::Error&) {
        return 0;
    }
    try {
        table->setShowDeleted(true);
        for (table->goTop(); !table->eof(); table->skip()) {
            for (int field = 1; field <= table->fieldCount(); ++field)
                readField(*table, field);
        }
        table->goBottom();
        table->skip(-1);
    } catch (const xbase::Error&) {
    }
    const Snapshot before = snapshot(*table);
    write(*table);
    const Snapshot after = snapshot(*table);
    for (const auto& [where, value] : before) {
        const auto it = after.find(where);
        if (it != after.end() && it->second != value)
            std::abort();  // a write changed data it had no business with
    }
    try {
        table->close();
    } catch (const xbase::Error&) {
    }
    return 0;
}
