#pragma once
// Columns and values of memory tables.

#include <cstdint>
#include <string>
#include <variant>

#include "xbase/date.h"

namespace xbase {

// The order matches the alternatives of Cell.
enum class ColumnType { Text, Number, Integer, Date, Logical };

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    // Text columns: the most characters (UTF-8 code points) a value keeps; longer values are
    // cut, as a fixed-size string field cuts them. 0: no limit. Ignored for other types.
    int width = 0;
};

// Text is UTF-8; Number a double (never NaN); Integer 64-bit; Date and Logical as in tables.
using Cell = std::variant<std::string, double, std::int64_t, Date, bool>;

inline ColumnType cellType(const Cell& c) {
    return static_cast<ColumnType>(c.index());
}

// The value of a new row: "", 0, 0, the empty date, false.
Cell blankCell(ColumnType type);

// Three-way comparison of two cells of the same type: text by bytes (code point order),
// numbers and dates by value, false before true. REQUIRES: cellType(a) == cellType(b).
int compareCells(const Cell& a, const Cell& b);

// `text` cut to at most `width` code points (0: unchanged). Never splits a UTF-8 sequence.
std::string cutToWidth(std::string text, int width);

}  // namespace xbase
