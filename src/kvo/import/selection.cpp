/*
 * Fills the additional selection window of issued invoices and reads its ranges back.
 * lastTransferred finds the kind's conversion entry at the bottom of order 2, and
 * issuedInvoiceSelection uses it to propose every date range from the day after that entry's date
 * to today. selectedRanges then turns the window's possibly empty fields into closed bounds and
 * number limits.
 */
#include "kvo/import/selection.h"

#include "kvo/import/client_document_list.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

// Empty ends become 01.01.1900 and 01.01.2900, so a range left open on one side still has a date
// that Bounds::contains can compare with.
Bounds boundsOf(const DateRange& range) {
    static const xbase::Date kLowest = xbase::Date::fromYmd(1900, 1, 1);
    static const xbase::Date kHighest = xbase::Date::fromYmd(2900, 1, 1);
    return {range.from.empty() ? kLowest : range.from, range.to.empty() ? kHighest : range.to};
}

}  // namespace

std::optional<LastTransferred> lastTransferred(ImportContext& ctx, std::string_view kind) {
    xbase::IndexedTable& konv = ctx.data.conversion().table();
    xbase::DbfTable& t = konv.table();
    // Under the scope of order 2 on the kind, goBottom lands on the kind's last entry in that
    // order; when the kind has no entries, eof is set and nothing is returned.
    konv.setOrder(std::size_t{2});
    t.setScope(kind, kind);
    t.goBottom();
    std::optional<LastTransferred> last;
    // With a transfer mark the entry is ignored, but the scope is still cleared and order 1
    // restored, so callers find the table the same way in both cases.
    if (!t.eof() && ctx.run.transferMark.empty())
        last = LastTransferred{field::text(t, "KVOSOUR"), field::date(t, "KVODATU")};
    t.clearScope();
    konv.setOrder(std::size_t{1});
    return last;
}

SelectionWindow issuedInvoiceSelection(ImportContext& ctx) {
    SelectionWindow w;
    w.caption = "Dodatna selekcija prenosa izdanih faktur";
    w.vrsta = 1;
    w.clientDocumentsButton = true;
    w.receiptPanel = false;
    w.postingPanel = false;
    w.durPanel = true;
    w.clientDocuments = [&source = ctx.source] { return clientDocumentList(source, 1); };
    const std::optional<LastTransferred> last = lastTransferred(ctx, "RACN");
    for (DateRange* r : {&w.document, &w.receipt, &w.posting, &w.vat, &w.dur}) {
        // Example: a last transfer dated 14.03. gives every range 15.03. to today; with none, the
        // from-date stays empty, which selectedRanges reads as 01.01.1900.
        r->from = last ? last->date.addDays(1) : xbase::Date();
        r->to = ctx.today;
    }
    if (last) {
        w.lastNumber = last->number;
        w.lastDate = last->date;
    } else if (ctx.settings().integer("PoslovnoLeto") == 0) {
        w.toNumber = "??????";
    }
    return w;
}

SelectedRanges selectedRanges(const SelectionWindow& w) {
    SelectedRanges r;
    r.document = boundsOf(w.document);
    r.receipt = boundsOf(w.receipt);
    r.posting = boundsOf(w.posting);
    r.vat = boundsOf(w.vat);
    r.dur = boundsOf(w.dur);
    // numberIn compares whole strings byte by byte, and a blank sorts before any digit or letter,
    // so six blanks admit every number from below.
    r.fromNumber = w.fromNumber.empty() ? std::string(6, ' ') : w.fromNumber;
    r.toNumber = w.toNumber.empty() ? std::string("??????") : w.toNumber;
    return r;
}

}  // namespace kvo
