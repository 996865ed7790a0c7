#pragma once
// `seektag`: a look-up by one tag that leaves the caller's view of the table alone. Partner
// resolution and the partner search ask "is there a record with this key?" on a table that a
// window may be showing in another order; the answer must not move that window's order, and a
// miss must not move its record either.

#include <string_view>

#include "xbase/index/indexed_table.h"

namespace kvo {

// Switches `table` to the tag named `tag` (case-blind) and seeks `key`. Found: the table stays
// on the found record and the answer is true. Empty key or no match: the table goes back to the
// record it was on (the end of file when it was there) and the answer is false. Either way the
// order that was current is current again. Throws xbase::Error when there is no such tag (the
// table is then unchanged).
bool seektag(xbase::IndexedTable& table, std::string_view tag, std::string_view key);

}  // namespace kvo
