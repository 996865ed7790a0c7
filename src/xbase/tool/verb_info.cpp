/*
 * Prints the table's header facts, memo file details and field layout as one indented JSON object.
 */
#include <cstdio>

#include "xbase/tool/json_values.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

namespace {
// Only the low byte is printed: 0x1F5 becomes "0xF5".
std::string hexByte(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value & 0xFF);
    return buf;
}
}  // namespace

void info(const Args& args, std::ostream& out) {
    const std::filesystem::path path = args.pathAt(0);
    DbfOptions options = tableOptions(args, {}, OpenMode::ReadOnly);
    options.mode = OpenMode::ReadOnly;
    auto table = DbfTable::open(path, options);
    const DbfHeader& h = table->header();
    Json j;
    j["table"] = table->path();
    j["version"] = hexByte(h.version());
    const Date updated = h.lastUpdate();
    // Reorders the YYYYMMDD text of `dtos` into YYYY-MM-DD. An empty date gives "".
    j["last_update"] = updated.empty()
                           ? std::string()
                           : std::to_string(updated.year()) + "-" + updated.dtos().substr(4, 2) +
                                 "-" + updated.dtos().substr(6, 2);
    // The table's own count and the header's stored count are shown side by side, so any
    // difference between them is visible.
    j["record_count"] = table->recordCount();
    j["header_count"] = h.recordCount();
    j["header_length"] = h.headerLength();
    j["record_length"] = h.recordLength();
    j["flags_byte_28"] = hexByte(h.flags());
    j["language_byte_29"] = hexByte(h.codePageMark());
    if (MemoFile* memo = table->memoFile()) {
        // The memo kind's enum value is used directly as the index into this array.
        const char* kinds[] = {"FPT", "SMT", "DBT"};
        j["memo"] = {{"kind", kinds[static_cast<int>(memo->kind())]},
                     {"file", memo->file().path()},
                     {"block_size", memo->blockSize()}};
    } else {
        j["memo"] = nullptr;
    }
    j["fields"] = Json::array();
    for (const FieldInfo& f : table->fields()) {
        j["fields"].push_back({{"name", f.name},
                               {"type", std::string(1, f.type)},
                               {"len", f.length},
                               {"dec", f.decimals},
                               {"offset", f.offset}});
    }
    out << j.dump(2) << "\n";
}

}  // namespace xbase::tool
