/*
 * Reads and checks a table's fixed 32-byte header and its field descriptors, and builds the header
 * of a new table. readDbfHeader reads the header bytes and rejects unknown version bytes. It then
 * parses each descriptor with parseDescriptor up to the terminator, gives each field its offset in
 * the record, and checks the record length and count against the file. DbfHeader keeps the raw
 * bytes, its accessors read little-endian values out of them, and setRecordCount and touch change
 * them in place for writing back. buildDbfHeader goes the other way: checkedSpec checks and
 * normalises each FieldSpec, and the header and descriptors are laid out in a zero-filled string.
 */
#include "xbase/dbf/dbf_header.h"

#include <algorithm>
#include <cstring>

#include "xbase/error.h"
#include "xbase/io/bytes.h"

namespace xbase {

namespace {

// The header and each descriptor are 32 bytes, so descriptor i begins at 32 + 32 * i in the file.
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
// Ends the descriptor array; readDbfHeader stops there, and buildDbfHeader writes it just before
// the last header byte.
constexpr char kTerminator = 0x0D;

// Field types the engine reads; anything else is a damaged descriptor.
bool knownType(char type) {
    // strchr also matches the string's terminating NUL, so a zero type byte is rejected by the
    // explicit test.
    return std::strchr("CNFDLMIBYTGP0VQW+@=^", type) != nullptr && type != '\0';
}

// Two uppercase hex digits from the high and low nibble, e.g. 245 gives "0xF5", for error
// messages.
std::string hexByte(std::uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// Accepts only the listed version bytes; any other byte is reported at file offset 0.
void checkVersion(const std::string& path, std::uint8_t version) {
    switch (version) {
        case 0x03:
        case 0x07:
        case 0x83:
        case 0x87:
        case 0xE5:
        case 0xF5:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x06:  // SIx encrypted: without memo, DBT, SMT, FPT memo
        case 0x86:
        case 0xE6:
        case 0xF6:
            return;
        default:
            throw CorruptionError(path, 0, "unknown table version byte " + hexByte(version));
    }
}

// `at` is the descriptor's file offset, so errors point at the faulty byte (type at +11, width at
// +16). The name is the 11 name bytes cut at the first NUL and uppercased in ASCII only.
FieldInfo parseDescriptor(const std::string& path, std::string_view d, std::uint64_t at, bool vfp) {
    FieldInfo f;
    const std::string_view nameBytes = d.substr(0, 11);
    f.name = std::string(nameBytes.substr(0, nameBytes.find('\0')));
    std::transform(f.name.begin(), f.name.end(), f.name.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    f.type = d[11];
    if (f.type >= 'a' && f.type <= 'z')
        f.type = static_cast<char>(f.type - 32);
    const auto low = static_cast<unsigned char>(d[16]);
    const auto high = static_cast<unsigned char>(d[17]);
    // Outside VFP tables a character field's width spans both bytes, e.g. low 44 and high 1 give
    // 300, and it has no decimals; for other fields the second byte holds the decimals.
    if (f.type == 'C' && !vfp) {
        f.length = low + 256 * high;  // Clipper's long character fields
    } else {
        f.length = low;
        f.decimals = high;
    }
    if (f.name.empty())
        throw CorruptionError(path, at, "field descriptor without a name");
    if (!knownType(f.type)) {
        throw CorruptionError(path, at + 11,
                              "field " + f.name + " has an unknown type " +
                                  hexByte(static_cast<std::uint8_t>(f.type)));
    }
    if (f.length == 0)
        throw CorruptionError(path, at + 16, "field " + f.name + " has a width of 0");
    // A memo field is either 10 bytes wide or 4 bytes wide; blankRecord fills the 4-byte form with
    // zero bytes.
    if (f.type == 'M' && f.length != 10 && f.length != 4)
        throw CorruptionError(path, at + 16, "memo field " + f.name + " is not 10 or 4 bytes wide");
    return f;
}

}  // namespace

// These accessors read unsigned little-endian values from the raw header at offsets 4, 8 and 10.
std::uint32_t DbfHeader::recordCount() const {
    return bytes::getLe(raw, 4, 4);
}
std::uint32_t DbfHeader::headerLength() const {
    return bytes::getLe(raw, 8, 2);
}
std::uint32_t DbfHeader::recordLength() const {
    return bytes::getLe(raw, 10, 2);
}

Date DbfHeader::lastUpdate() const {
    // For example, a byte of 24 gives 2024, 95 gives 1995 and 124 gives 2024.
    const int y = static_cast<unsigned char>(raw[1]);
    // Above 99 the byte counts from 1900; below, it is a two-digit year of 1980-2079.
    const int year = y > 99 ? 1900 + y : (y < 80 ? 2000 + y : 1900 + y);
    return Date::fromYmd(year, static_cast<unsigned char>(raw[2]),
                         static_cast<unsigned char>(raw[3]));
}

// Maps the version byte to its memo file kind. The three VFP versions have a memo file only when
// bit 0x02 of the flag byte is set.
std::optional<MemoKind> DbfHeader::memoKind() const {
    switch (version()) {
        case 0x83:
        case 0x87:
        case 0x86:
            return MemoKind::Dbt;
        case 0xE5:
        case 0xE6:
            return MemoKind::Smt;
        case 0xF5:
        case 0xF6:
            return MemoKind::Fpt;
        case 0x30:
        case 0x31:
        case 0x32:
            if (flags() & 0x02)
                return MemoKind::Fpt;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void DbfHeader::setRecordCount(std::uint32_t count) {
    bytes::putLe(raw, 4, count, 4);
}

void DbfHeader::touch(Date today) {
    // A year byte of 100 or more marks the since-1900 convention. For 2024, such a file gets 124
    // and any other file gets 24, and lastUpdate reads both back as 2024.
    const bool since1900 = static_cast<unsigned char>(raw[1]) >= 100;
    raw[1] = static_cast<char>(since1900 ? today.year() - 1900 : today.year() % 100);
    raw[2] = static_cast<char>(today.month());
    raw[3] = static_cast<char>(today.day());
}

DbfHeader readDbfHeader(File& file) {
    const std::string& path = file.path();
    const std::uint64_t fileSize = file.size();
    // The fixed header must be whole before any field of it is read.
    if (fileSize < kHeaderSize)
        throw CorruptionError(path, fileSize, "truncated header");
    DbfHeader h;
    h.raw.resize(kHeaderSize);
    file.readExact(0, h.raw.data(), kHeaderSize);
    checkVersion(path, h.version());

    const std::uint32_t headerLength = h.headerLength();
    // The smallest valid header holds the fixed part, one descriptor and the terminator, so 65
    // bytes; it also may not reach past the end of the file.
    if (headerLength < kHeaderSize + kDescriptorSize + 1 || headerLength > fileSize)
        throw CorruptionError(
            path, 8, "truncated header (header length " + std::to_string(headerLength) + ")");
    std::string area(headerLength - kHeaderSize, '\0');
    file.readExact(kHeaderSize, area.data(), area.size());

    // Descriptors are read until the terminator byte or until fewer than 32 bytes remain, so a
    // header without a terminator is still parsed as far as whole descriptors go.
    for (std::size_t at = 0; at + kDescriptorSize <= area.size() && area[at] != kTerminator;
         at += kDescriptorSize) {
        const std::string_view d(area.data() + at, kDescriptorSize);
        h.fields.push_back(parseDescriptor(path, d, kHeaderSize + at, h.isVfp()));
        // Kept parallel to fields, one flag byte per field, so the same index addresses both
        // vectors.
        h.fieldFlags.push_back(h.isVfp() ? static_cast<std::uint8_t>(d[18]) : 0);
    }
    if (h.fields.empty())
        throw CorruptionError(path, kHeaderSize, "the table has no field descriptors");

    // Byte 0 of every record holds the deletion mark, so fields start at 1. For example, C 10 and
    // N 5 get offsets 1 and 11, and the record is 16 bytes long.
    int offset = 1;
    for (auto& f : h.fields) {
        f.offset = offset;
        offset += f.length;
    }
    if (static_cast<std::uint32_t>(offset) != h.recordLength()) {
        throw CorruptionError(path, 10,
                              "record length " + std::to_string(h.recordLength()) +
                                  " does not match the fields (" + std::to_string(offset) + ")");
    }
    // Others append the record before they count it in the header, so the size taken after
    // the header was read holds at least the counted records.
    const std::uint64_t inFile = (file.size() - headerLength) / h.recordLength();
    // For example, a header length of 97, a record length of 16 and 200 file bytes allow 6
    // records, so a count of 7 is rejected.
    if (h.recordCount() > inFile) {
        throw CorruptionError(path, 4,
                              "record count " + std::to_string(h.recordCount()) +
                                  " goes beyond the end of the file (" + std::to_string(inFile) +
                                  " records)");
    }
    return h;
}

namespace {

// Changes only ASCII a-z; other bytes pass through unchanged.
std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return s;
}

// Takes the spec by value and returns it normalised: name and type uppercased, and fixed widths
// and decimals set for the types that have them.
FieldSpec checkedSpec(const std::string& path, FieldSpec f) {
    f.name = upper(f.name);
    f.type = upper(std::string(1, f.type))[0];
    // Builds the Error and leaves the throwing to the caller. It captures f by reference, so
    // messages show the uppercased name.
    const auto bad = [&](const std::string& why) {
        return Error(path,
                     "field " + (f.name.empty() ? std::string("(no name)") : f.name) + ": " + why);
    };
    // For example, "cust_no" becomes "CUST_NO" and passes, while "1ST" and an 11-character name
    // fail.
    const bool nameOk = !f.name.empty() && f.name.size() <= 10 && f.name[0] >= 'A' &&
                        f.name[0] <= 'Z' && std::all_of(f.name.begin(), f.name.end(), [](char c) {
                            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                        });
    if (!nameOk)
        throw bad("a name is 1 to 10 letters, digits or '_', starting with a letter");
    switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254)
                throw bad("character width must be 1 to 254");
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.length < 1 || f.length > 20)
                throw bad("numeric width must be 1 to 20");
            // The width must hold at least one digit and the point besides the decimals. Width 5
            // allows up to 3 decimals, and 4 is refused; 0 decimals is always allowed.
            if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                throw bad("decimals must leave room for a digit and the point");
            break;
        case 'D':
            // For these types the given length and decimals are overwritten, so callers may leave
            // them at 0.
            f.length = 8, f.decimals = 0;
            break;
        case 'L':
            f.length = 1, f.decimals = 0;
            break;
        case 'M':
            f.length = 10, f.decimals = 0;
            break;
        case 'I':
            f.length = 4, f.decimals = 0;
            break;
        default:
            throw bad(std::string("type '") + f.type + "' cannot be created");
    }
    return f;
}

}  // namespace

std::string buildDbfHeader(const std::string& path, const std::vector<FieldSpec>& specs,
                           TableFormat format, std::uint8_t codePageMark, Date today) {
    if (specs.empty())
        throw Error(path, "a table needs at least one field");
    std::vector<FieldSpec> fields;
    for (const auto& s : specs) {
        fields.push_back(checkedSpec(path, s));
        // Each new name is compared with every earlier one after uppercasing, so "Name" and "NAME"
        // count as the same field.
        for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
            if (fields[i].name == fields.back().name)
                throw Error(path, "field " + fields.back().name + " is listed twice");
        }
    }
    const bool hasMemo =
        std::any_of(fields.begin(), fields.end(), [](const FieldSpec& f) { return f.type == 'M'; });
    // The extra two bytes hold the terminator and a trailing zero byte. For example, three fields
    // give 32 + 96 + 2 = 130.
    const std::size_t headerLength = kHeaderSize + kDescriptorSize * fields.size() + 2;
    // Starts at 1 for the deletion byte, matching the offsets readDbfHeader computes.
    std::size_t recordLength = 1;
    for (const auto& f : fields)
        recordLength += static_cast<std::size_t>(f.length);
    // Both lengths are stored in two bytes, so neither may exceed 65535.
    if (recordLength > 0xFFFF || headerLength > 0xFFFF)
        throw Error(path, "the fields do not fit into a record of 65535 bytes");

    // The zero fill leaves the record count at 0, pads each name with NULs, and leaves the byte
    // after the terminator as 0.
    std::string out(headerLength, '\0');
    out[0] = static_cast<char>(!hasMemo ? 0x03 : format == TableFormat::FoxPro ? 0xF5 : 0xE5);
    // FoxPro writes the year within its century, dBase-style writers the years since 1900;
    // readers accept both.
    out[1] =
        static_cast<char>(format == TableFormat::FoxPro ? today.year() % 100 : today.year() - 1900);
    out[2] = static_cast<char>(today.month());
    out[3] = static_cast<char>(today.day());
    bytes::putLe(out, 8, static_cast<std::uint32_t>(headerLength), 2);
    bytes::putLe(out, 10, static_cast<std::uint32_t>(recordLength), 2);
    // The code page mark is taken unchanged from the caller.
    out[29] = static_cast<char>(codePageMark);
    // The place in the record starts at 1 for the same reason the record length does.
    std::uint32_t displacement = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldSpec& f = fields[i];
        const std::size_t at = kHeaderSize + kDescriptorSize * i;
        // Names are at most 10 bytes, so the 11th name byte stays NUL and the parser's cut at the
        // first NUL gives the name back.
        out.replace(at, f.name.size(), f.name);
        out[at + 11] = f.type;
        // FoxPro fills in each field's place in the record; SIx-style writers leave it 0.
        if (format == TableFormat::FoxPro)
            bytes::putLe(out, at + 12, displacement, 4);
        out[at + 16] = static_cast<char>(f.length);
        out[at + 17] = static_cast<char>(f.decimals);
        displacement += static_cast<std::uint32_t>(f.length);
    }
    // The terminator goes one byte before the end, and the last byte stays zero.
    out[headerLength - 2] = kTerminator;
    return out;
}

}  // namespace xbase
