#include "kvo/import/excise_records.h"

#include "kvo/store/fields.h"

namespace kvo {

namespace {

// The excise key of a stock transfer: "S" and the number as the six-character field holds it,
// so that a seek never takes a longer number for this one.
std::string exciseKey(std::string_view number) {
    std::string key = "S" + std::string(number);
    key.resize(7, ' ');
    return key;
}

}  // namespace

void copyExciseRecords(ImportContext& ctx, std::string_view clientNumber,
                       std::string_view companyNumber) {
    if (!ctx.source.isOpen(SourceTable::Trca))
        return;
    xbase::IndexedTable& client = ctx.source.table(SourceTable::Trca);
    xbase::IndexedTable& books = ctx.data.table(BookTable::Trca);
    books.setOrder("TRCAODOK");
    client.setOrder(std::size_t{1});
    xbase::DbfTable& from = client.table();
    xbase::DbfTable& to = books.table();
    const std::string fromKey = exciseKey(clientNumber);
    const std::string toKey = exciseKey(companyNumber);
    if (from.seek(fromKey) && !to.seek(toKey)) {
        from.setScope(fromKey, fromKey);
        for (from.goTop(); !from.eof(); from.next()) {
            to.append();
            ctx.copier.copy(from, to);
            field::setText(to, "TRCADOKU", toKey);
            to.post();
        }
    }
    from.clearScope();
    to.clearScope();
    to.goTop();
}

}  // namespace kvo
