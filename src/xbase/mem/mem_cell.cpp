/*
 * Gives each column type its blank value, compares two cells of one type three ways, and cuts text
 * to a number of UTF-8 code points. Each switch lists every type but Logical and lets Logical fall
 * out to the final line.
 */
#include "xbase/mem/mem_cell.h"

namespace xbase {

Cell blankCell(ColumnType type) {
    switch (type) {
        case ColumnType::Text:
            return std::string();
        case ColumnType::Number:
            return 0.0;
        case ColumnType::Integer:
            return std::int64_t{0};
        case ColumnType::Date:
            return Date();
        case ColumnType::Logical:
            break;
    }
    // Logical, the one type the switch leaves, takes false as its blank.
    return false;
}

namespace {
template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

int compareCells(const Cell& a, const Cell& b) {
    switch (cellType(a)) {
        case ColumnType::Text: {
            // std::string::compare may return any negative or positive number, so it is folded to
            // -1, 0 or 1 like the other types.
            const int c = std::get<std::string>(a).compare(std::get<std::string>(b));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case ColumnType::Number:
            return threeWay(std::get<double>(a), std::get<double>(b));
        case ColumnType::Integer:
            return threeWay(std::get<std::int64_t>(a), std::get<std::int64_t>(b));
        case ColumnType::Date:
            return threeWay(std::get<Date>(a), std::get<Date>(b));
        case ColumnType::Logical:
            break;
    }
    return threeWay(std::get<bool>(a), std::get<bool>(b));
}

// Counts lead bytes, carrying pos past each one's continuation bytes: "éa" with width 1 keeps both
// bytes of é and drops the a.
std::string cutToWidth(std::string text, int width) {
    if (width <= 0)
        return text;
    std::size_t pos = 0;
    for (int n = 0; n < width && pos < text.size(); ++n) {
        ++pos;
        // Continuation bytes belong to the character just started.
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    text.resize(pos);
    return text;
}

}  // namespace xbase
