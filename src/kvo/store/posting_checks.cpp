/*
 * Looks up a client document type in the transaction-type table and reports whether its documents
 * may be carried over. The answer depends on the position and mark of the not-to-be-posted flag in
 * VSTRFPRO.
 */
#include "kvo/store/posting_checks.h"

#include <string>

namespace kvo {

namespace {

bool check(xbase::IndexedTable& vstrs, std::string_view firmKind, std::string_view type,
           bool allowed, std::size_t position, char mark) {
    if (type.find_first_not_of(' ') == std::string_view::npos)
        return true;
    xbase::DbfTable& t = vstrs.table();
    vstrs.setOrder(std::size_t{1});
    // An empty kind is sought as a blank, the same value RunState holds before the kind is read.
    const std::string kind = firmKind.empty() ? std::string(" ") : std::string(firmKind);
    if (!t.seek(kind + "D" + std::string(type)))
        return true;
    const std::string fpro = t.getPaddedText(t.fieldPos("VSTRFPRO"));
    // position is 1-based; a VSTRFPRO too short to hold it counts as unmarked.
    if (fpro.size() < position || fpro[position - 1] != mark)
        return true;
    return allowed;
}

}  // namespace

bool prenosneknjizenihs(xbase::IndexedTable& vstrs, std::string_view firmKind,
                        std::string_view type, bool allowed) {
    return check(vstrs, firmKind, type, allowed, 6, '*');
}

bool prenosneknjizenihr(xbase::IndexedTable& vstrs, std::string_view firmKind,
                        std::string_view type, bool allowed) {
    return check(vstrs, firmKind, type, allowed, 3, 'X');
}

}  // namespace kvo
