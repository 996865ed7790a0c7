#pragma once
// The DBF header and field descriptor array: parsing with every check that keeps damaged
// files from misleading the engine, and building the header of a new table.
//
// Layout: 32-byte header (version at 0, date at 1-3, record count LE at 4, header length LE at
// 8, record length LE at 10, flags at 28, code page mark at 29), then 32-byte descriptors up to
// a 0x0D byte, then records from the header length on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"
#include "xbase/file.h"
#include "xbase/memo/memo_file.h"

namespace xbase {

struct DbfHeader {
    std::string raw;  // the first 32 bytes as read; rewritten with only date and count changed
    std::vector<FieldInfo> fields;
    std::vector<std::uint8_t> fieldFlags;  // VFP byte 18 per field (0 outside VFP tables)

    std::uint8_t version() const { return static_cast<std::uint8_t>(raw[0]); }
    std::uint32_t recordCount() const;
    std::uint32_t headerLength() const;
    std::uint32_t recordLength() const;
    std::uint8_t flags() const { return static_cast<std::uint8_t>(raw[28]); }
    std::uint8_t codePageMark() const { return static_cast<std::uint8_t>(raw[29]); }
    Date lastUpdate() const;

    bool isVfp() const { return version() >= 0x30 && version() <= 0x32; }
    // SIx password protection: records are enciphered (see RecordCipher).
    bool encrypted() const { return (version() & 0x0F) == 0x06; }
    // The memo file kind the version byte names; nothing for tables without memo.
    std::optional<MemoKind> memoKind() const;

    void setRecordCount(std::uint32_t count);
    // Today's date in the year convention the file already uses.
    void touch(Date today);
};

// Reads and checks the header of `file`. Throws CorruptionError naming the file for a
// truncated header, a record count beyond the file, bad field descriptors (zero width, unknown
// type, record length not matching the fields) and for version bytes no engine writes.
DbfHeader readDbfHeader(File& file);

// The descriptor of a field of a new table; length and decimals as the field list gives them.
struct FieldSpec {
    std::string name;
    char type = 'C';  // C, N, F, D, L, M or I
    int length = 0;   // ignored for D (8), L (1), M (10) and I (4)
    int decimals = 0;
};

enum class TableFormat { FoxPro, SIx };  // CDX tables are FoxPro-style, NSX tables SIx-style

// Header bytes (header, descriptors, 0x0D 0x00) of a new empty table. Throws xbase::Error
// naming `path` for a field list that cannot be stored (bad name, type or width).
// With memo fields the version byte is 0xF5 (FoxPro) or 0xE5 (SIx), else 0x03.
std::string buildDbfHeader(const std::string& path, const std::vector<FieldSpec>& fields,
                           TableFormat format, std::uint8_t codePageMark, Date today);

}  // namespace xbase
