#pragma once
// The entries a tag is built from, for both index formats: the key of every record of a
// RecordSource in entry order (key bytes, then record number), a UNIQUE tag keeping the first
// record of each key.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/index/key_maker.h"
#include "xbase/index/sorted_entries.h"
#include "xbase/order.h"

namespace xbase {

// The key of one record, nothing when the tag leaves the record out (its FOR condition). Keys
// have the tag's full key length.
using RecordKeyFn =
    std::function<std::optional<std::string>(std::uint32_t recno, std::string_view record)>;

// Every record's entry, sorted by entryLess; with `unique` only the first record of each key.
// Every key must be `keyLength` bytes long (std::invalid_argument otherwise). `progress` (may
// be empty) gets 0..100 over the records.
SortedEntries tagEntries(RecordSource& source, const RecordKeyFn& keyOf, std::size_t keyLength,
                         bool unique, const ProgressFn& progress);

}  // namespace xbase
