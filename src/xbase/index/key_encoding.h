#pragma once
// Key bytes shared by the CDX and NSX formats: every key type is laid out so that comparing keys
// as unsigned byte strings gives the order of the values ("machine" collation).
//   numeric, date: 8 bytes, an IEEE-754 double big-endian, sign bit flipped for values >= 0,
//                  all bits inverted for negative values; a date is its Julian day number and
//                  the empty date is day 0;
//   logical:       1 byte, 'T' or 'F';
//   character:     the bytes as stored in the table, padded with blanks or cut to the key length.

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/date.h"
#include "xbase/expr/value.h"

namespace xbase {

std::string encodeNumberKey(double value);
std::string encodeDateKey(Date date);
std::string encodeLogicalKey(bool value);
// `bytes` padded with blanks or cut to `length`.
std::string fitCharacterKey(std::string_view bytes, int length);

// Inverse of encodeNumberKey. REQUIRES: key.size() == 8.
double decodeNumberKey(std::string_view key);

// The byte that fills the tail of a key of this type: blank for 'C', 0x00 for the others.
constexpr char keyPadByte(char keyType) {
    return keyType == 'C' ? ' ' : '\0';
}

// A value as a key of a tag with `keyType` and `keyLength`. Throws xbase::Error when the value's
// type differs from the tag's.
std::string encodeKeyValue(const Value& value, char keyType, int keyLength);

}  // namespace xbase
