/*
 * Maps numbers, dates, logicals and character values to key bytes whose unsigned byte comparison
 * follows value order, and decodeNumberKey undoes the numeric mapping. encodeKeyValue first checks
 * the value's type against the tag's, then picks the matching encoder.
 */
#include "xbase/index/key_encoding.h"

#include <bit>
#include <cstring>

#include "xbase/error.h"

namespace xbase {

std::string encodeNumberKey(double value) {
    if (value == 0) {
        value = 0;  // a negative zero sorts with the positive one
    }
    auto bits = std::bit_cast<std::uint64_t>(value);
    // Example: 1.0 has bits 0x3FF0000000000000 and becomes 0xBFF0000000000000. -1.0 has bits
    // 0xBFF0000000000000 and becomes 0x400FFFFFFFFFFFFF, so -1.0 sorts first.
    bits = (bits >> 63) != 0 ? ~bits : bits ^ (std::uint64_t{1} << 63);
    std::string key(8, '\0');
    // Bytes are written most significant first, so byte order matches numeric order.
    for (int i = 7; i >= 0; --i) {
        key[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return key;
}

double decodeNumberKey(std::string_view key) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    }
    // A set top bit means the value was non-negative, so only the sign bit is cleared; otherwise
    // every bit is inverted back.
    bits = (bits >> 63) != 0 ? bits ^ (std::uint64_t{1} << 63) : ~bits;
    return std::bit_cast<double>(bits);
}

std::string encodeDateKey(Date date) {
    return encodeNumberKey(static_cast<double>(date.julian()));
}

std::string encodeLogicalKey(bool value) {
    return value ? "T" : "F";
}

std::string fitCharacterKey(std::string_view bytes, int length) {
    std::string key(bytes.substr(0, static_cast<std::size_t>(length)));
    key.resize(static_cast<std::size_t>(length), ' ');
    return key;
}

std::string encodeKeyValue(const Value& value, char keyType, int keyLength) {
    if (value.type() != keyType) {
        throw Error(
            "", std::string("key value of type ") + value.type() + " for a key of type " + keyType);
    }
    switch (keyType) {
        case 'C':
            return fitCharacterKey(value.asString(), keyLength);
        case 'N':
            return encodeNumberKey(value.asNumber().value);
        case 'D':
            return encodeDateKey(value.asDate());
        default:
            return encodeLogicalKey(value.asLogical());
    }
}

}  // namespace xbase
