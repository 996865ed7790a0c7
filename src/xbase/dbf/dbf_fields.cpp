// Field values of the current record: reading and writing each field type, converting text at
// the field boundary.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "xbase/dbf/dbf_table.h"
#include "xbase/dbf/number_text.h"
#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/numfmt.h"

namespace xbase {

namespace {

std::string trimRight(std::string s) {
    const auto end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// The eight bytes are read with the first byte least significant. Callers first check that the
// field is 8 bytes long.
std::int64_t readInt64(std::string_view raw) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(raw[static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(v);
}

// The same eight bytes reinterpreted as a double, bit for bit.
double readDouble(std::string_view raw) {
    const std::uint64_t bits = static_cast<std::uint64_t>(readInt64(raw));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::int32_t readInt32(std::string_view raw) {
    return static_cast<std::int32_t>(bytes::getLe(raw, 0, 4));
}

}  // namespace

// The view points into record_, so it is valid only until record_ changes.
std::string_view DbfTable::getRaw(int field) const {
    const FieldInfo& f = info(field);
    return std::string_view(record_).substr(static_cast<std::size_t>(f.offset),
                                            static_cast<std::size_t>(f.length));
}

// Character-like types keep their trailing padding and are converted from the table's code page.
// Types such as I, B, Y and T have no text form and throw.
std::string DbfTable::getPaddedText(int field) const {
    const FieldInfo& f = info(field);
    switch (f.type) {
        case 'C':
        case 'N':
        case 'F':
        case 'D':
        case 'L':
            return toUtf8(getRaw(field), options_.codePage);
        case 'M':
            return getMemo(field);
        default:
            throw Error(path_, "field " + f.name + " of type " + std::string(1, f.type) +
                                   " has no text form");
    }
}

// Memo text comes back whole, trailing blanks included; only fixed-width fields are trimmed.
std::string DbfTable::getText(int field) const {
    if (info(field).type == 'M')
        return getMemo(field);
    return trimRight(getPaddedText(field));
}

// A Y field holds an integer scaled by 10000, so a stored 123456 reads as 12.3456. I, B and Y
// fields of an unexpected width read as 0, not as an error.
double DbfTable::getNumber(int field) const {
    const FieldInfo& f = info(field);
    const std::string_view raw = getRaw(field);
    switch (f.type) {
        case 'N':
        case 'F':
            return parseNumber(raw);
        case 'I':
            return f.length == 4 ? readInt32(raw) : 0;
        case 'B':
            return f.length == 8 ? readDouble(raw) : 0;
        case 'Y':
            return f.length == 8 ? static_cast<double>(readInt64(raw)) / 10000.0 : 0;
        default:
            throw Error(path_, "field " + f.name + " is not numeric");
    }
}

std::int64_t DbfTable::getInteger(int field) const {
    const FieldInfo& f = info(field);
    if (f.type == 'I' && f.length == 4)
        return readInt32(getRaw(field));
    const double v = getNumber(field);
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
        throw Error(path_, "field " + f.name + " holds a number beyond the integer range");
    return std::llround(v);
}

Date DbfTable::getDate(int field) const {
    const FieldInfo& f = info(field);
    if (f.type == 'D')
        return Date::fromDtos(getRaw(field));
    if (f.type == 'T' && f.length == 8) {
        // A T field's first four bytes are its day number; zero or negative gives the empty date.
        const std::int32_t day = readInt32(getRaw(field));
        return day > 0 ? Date::fromJulian(day) : Date();
    }
    throw Error(path_, "field " + f.name + " is not a date");
}

bool DbfTable::getLogical(int field) const {
    const FieldInfo& f = info(field);
    if (f.type != 'L')
        throw Error(path_, "field " + f.name + " is not logical");
    const char c = getRaw(field)[0];
    // Only T, t, Y and y count as true; a blank or any other byte is false.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string DbfTable::getMemo(int field) const {
    // memoText takes an index one lower than the field numbers the other accessors use.
    return toUtf8(memoText(field - 1), options_.codePage);
}

std::string DbfTable::memoText(int fieldIndex) const {
    const FieldInfo& f = info(fieldIndex + 1);
    if (f.type != 'M' && f.type != 'G')
        throw Error(path_, "field " + f.name + " is not a memo field");
    if (!memo_)
        throw Error(path_, "the table has no memo file");
    // G fields pass the type check too, but only getMemo converts the bytes to UTF-8.
    return memo_->read(getRaw(fieldIndex + 1));
}

void DbfTable::wrongType(const FieldInfo& f, char type) const {
    throw Error(path_, "field " + f.name + " is of type " + std::string(1, f.type) + ", not " +
                           std::string(1, type));
}

// The bytes must already be in the table's code page. They are cut at the field length and padded
// with blanks: "AB" in a 5-wide field becomes "AB   ".
void DbfTable::storeText(const FieldInfo& f, std::string_view bytes) {
    char* out = record_.data() + f.offset;
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(f.length));
    std::memcpy(out, bytes.data(), n);
    std::memset(out + n, ' ', static_cast<std::size_t>(f.length) - n);
}

// Writes the bytes without any code-page conversion; memo fields are refused.
void DbfTable::setRaw(int field, std::string_view bytes) {
    const FieldInfo& f = info(field);
    if (f.type == 'M')
        wrongType(f, 'C');
    fieldBytes(f, f.type);
    storeText(f, bytes);
}

void DbfTable::setText(int field, std::string_view text) {
    const FieldInfo& f = info(field);
    if (f.type == 'M') {
        setMemo(field, text);
        return;
    }
    // The ASCII check scans the whole text, and only text with a byte of 0x80 or above is
    // converted.
    fieldBytes(f, 'C');
    // Both code pages agree with ASCII, so plain ASCII text needs no conversion.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        storeText(f, text);
    else
        storeText(f, fromUtf8(text, options_.codePage));
}

void DbfTable::setNumber(int field, double value) {
    const FieldInfo& f = info(field);
    if (f.type == 'I') {
        if (!std::isfinite(value) || std::fabs(value) > 2147483647.0)
            throw Error(path_, "value does not fit integer field " + f.name);
        setInteger(field, std::llround(value));
        return;
    }
    char* out = fieldBytes(f, 'N');
    // When quickNumberText succeeds, the field text is already written and formatNumber is
    // skipped.
    if (quickNumberText(value, f.length, f.decimals, out))
        return;
    bool overflow = false;
    storeText(f, formatNumber(value, f.length, f.decimals, &overflow));
    if (overflow) {
        // The asterisks stay, as in every xBase program; the caller learns of the lost value.
        throw Error(path_, "value does not fit field " + f.name + " (N " +
                               std::to_string(f.length) + "," + std::to_string(f.decimals) +
                               "); stored as asterisks");
    }
}

// A non-I field is stored through setNumber as a double, so very large values may lose precision
// there.
void DbfTable::setInteger(int field, std::int64_t value) {
    const FieldInfo& f = info(field);
    if (f.type != 'I') {
        setNumber(field, static_cast<double>(value));
        return;
    }
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw Error(path_,
                    "value " + std::to_string(value) + " does not fit integer field " + f.name);
    }
    if (f.length != 4)
        throw Error(path_, "integer field " + f.name + " is not 4 bytes wide");
    // The value is written as four bytes in the order bytes::putLe produces.
    char* out = fieldBytes(f, 'I');
    std::string le(4, '\0');
    bytes::putLe(le, 0, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4);
    std::memcpy(out, le.data(), 4);
}

// An empty date writes eight blanks and leaves the cached text untouched.
void DbfTable::setDate(int field, Date value) {
    const FieldInfo& f = info(field);
    if (f.type != 'D' || f.length != 8)
        throw Error(path_, "field " + f.name + " is not a date field of 8 bytes");
    char* out = fieldBytes(f, 'D');
    if (value.empty()) {
        std::memset(out, ' ', 8);
        return;
    }
    // Imports write long runs of the same date; the last one's text is kept.
    if (value != lastDate_) {
        int parts[3] = {value.year(), value.month(), value.day()};
        const int widths[3] = {4, 2, 2};
        // The digits are filled from the right: day, then month, then year. 5 March 2024 gives
        // "05" at offsets 6-7, "03" at 4-5 and "2024" at 0-3, i.e. "20240305".
        for (int i = 2, at = 8; i >= 0; --i) {
            for (int w = 0; w < widths[i]; ++w, parts[i] /= 10)
                lastDateText_[--at] = static_cast<char>('0' + parts[i] % 10);
        }
        lastDate_ = value;
    }
    std::memcpy(out, lastDateText_, 8);
}

void DbfTable::setLogical(int field, bool value) {
    *fieldBytes(info(field), 'L') = value ? 'T' : 'F';
}

void DbfTable::setMemo(int field, std::string_view text) {
    const FieldInfo& f = info(field);
    char* out = fieldBytes(f, 'M');
    if (!memo_)
        throw Error(path_, "the table has no memo file");
    // memo_->write gets the field's current reference and the text converted to the table's code
    // page. The reference it returns is copied over the field.
    const std::string ref = memo_->write(std::string_view(out, static_cast<std::size_t>(f.length)),
                                         fromUtf8(text, options_.codePage));
    std::memcpy(record_.data() + f.offset, ref.data(), ref.size());
}

}  // namespace xbase
