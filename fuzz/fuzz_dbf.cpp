// Fuzz target for the table engine: the input is a table and its memo file, split by a 2-byte
// little-endian length in front: [length][table bytes][memo bytes]. The memo bytes are stored
// under every memo extension, so whichever memo kind the version byte names is there. Opening,
// reading every record, field and memo must end in values or a clean xbase::Error.

#include <cstddef>
#include <cstdint>
#include <string>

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
    options.mode = xbase::OpenMode::ReadOnly;
    try {
        auto table = xbase::DbfTable::open("T.DBF", options);
        table->setShowDeleted(true);
        for (table->goTop(); !table->eof(); table->skip()) {
            for (int field = 1; field <= table->fieldCount(); ++field)
                readField(*table, field);
        }
        table->goBottom();
        table->skip(-1);
    } catch (const xbase::Error&) {
    }
    return 0;
}
