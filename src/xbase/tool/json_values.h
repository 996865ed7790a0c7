#pragma once
// Field values as JSON: text as UTF-8 without trailing blanks, dates "YYYYMMDD" or "", numbers
// as numbers, logicals as true/false, memos as text.

#include <nlohmann/json.hpp>

#include "xbase/dbf/dbf_table.h"

namespace xbase::tool {

using Json = nlohmann::ordered_json;

// The current record's field `field` (1-based). Fields of types without a JSON form give null.
Json fieldToJson(const DbfTable& table, int field);
// Stores `value` into field `field` of the current record. Throws xbase::Error naming the
// field when the JSON type does not suit the field.
void jsonToField(DbfTable& table, int field, const Json& value);

// {"NAME": value, ...} of the current record, in field order.
Json recordToJson(const DbfTable& table);

}  // namespace xbase::tool
