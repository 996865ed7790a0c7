/*
 * Seeks a key by one tag, keeping the caller's order and, on a miss, its record.
 */
#include "kvo/store/seektag.h"

namespace kvo {

bool seektag(xbase::IndexedTable& table, std::string_view tag, std::string_view key) {
    xbase::DbfTable& t = table.table();
    const std::size_t order = table.currentOrder();
    const std::uint32_t recno = t.recno();
    table.setOrder(tag);
    struct RestoreOrder {
        xbase::IndexedTable& table;
        std::size_t order;
        ~RestoreOrder() { table.setOrder(order); }
    } restore{table, order};
    if (!key.empty() && t.seek(key))
        return true;
    t.go(recno);
    return false;
}

}  // namespace kvo
