/*
 * Adds to the company's cost-centre list every source cost centre whose code it lacks, with
 * progress shown and control totals kept under the kind "ORGE". Each source record is looked up in
 * the company table by its code padded to the company field's width, and a hit counts as skipped.
 * Each record added is one document of the batches.
 */
#include "kvo/import/cost_centres.h"

#include "kvo/store/fields.h"

namespace kvo {

namespace {

// The code as a seek value that matches only the whole field: a shorter text would also find
// a longer code that begins with it.
std::string wholeCode(const xbase::DbfTable& source, const xbase::DbfTable& books) {
    // Example: with width 6, the code "A1" becomes "A1" followed by four spaces, which cannot
    // match "A12".
    std::string code = field::text(source, "ORGECTRL");
    const std::size_t width =
        static_cast<std::size_t>(books.fieldWidth(books.fieldPos("ORGECTRL")));
    if (code.size() < width)
        code.resize(width, ' ');
    return code;
}

bool bothListsOpen(ImportContext& ctx) {
    return ctx.source.isOpen(SourceTable::Orge) && ctx.data.isOpen(BookTable::Orge) &&
           ctx.data.folderOf(BookTable::Orge) == ctx.data.companyDir();
}

}  // namespace

void dodajorge(ImportContext& ctx, DocumentBatches& batches) {
    if (!bothListsOpen(ctx))
        return;
    xbase::IndexedTable& source = ctx.source.table(SourceTable::Orge);
    xbase::IndexedTable& orge = ctx.data.table(BookTable::Orge);
    xbase::DbfTable& s = source.table();
    xbase::DbfTable& t = orge.table();
    // Order 1 is set on both tables before the loop, so seek() on the company table searches order
    // 1.
    source.setOrder(std::size_t{1});
    orge.setOrder(std::size_t{1});
    ctx.ui.setProgressMaximum(s.recordCount());
    ctx.ui.setProgressPosition(0);
    ctx.log("");
    ctx.log("Prenos stroškovnih mest");
    ctx.log("");
    KindTotals& totals = ctx.run.totals.kind("ORGE");
    std::int64_t position = 0;
    for (s.goTop(); !s.eof(); s.next()) {
        ++totals.documents;
        if (t.seek(wholeCode(s, t))) {
            ++totals.skipped;
        } else {
            // The group is opened before append(), so the new record and its copied fields belong
            // to one transaction.
            batches.startDocument();
            t.append();
            ctx.copier.copy(s, t);
            t.post();
            ctx.count(kCostCentresAdded);
            ++totals.added;
            totals.numberAdded(field::text(t, "ORGECTRL"));
            ctx.log("Dodano stroškovno mesto " + field::text(t, "ORGECTRL"));
            batches.documentDone();
        }
        ctx.ui.setProgressPosition(++position);
        ctx.ui.processEvents();
        // This runs after every source record, skipped or added, so the pause point is reached
        // even when nothing is written.
        batches.betweenDocuments();
    }
    // Commits the last open group, so the cost centres added are durable once this returns.
    batches.finish();
}

}  // namespace kvo
