#include "kvo/import/document_import.h"

#include "kvo/store/fields.h"

namespace kvo {

DocumentImport::DocumentImport(ImportContext& ctx, DocumentBatches& batches,
                               xbase::IndexedTable& source, DocumentKind kind)
    : ctx_(ctx),
      batches_(batches),
      source_(source),
      sourceTable_(source.table()),
      s_(ctx.settings()),
      kind_(std::move(kind)) {}

bool DocumentImport::ignoredTaxNumber(const std::string& taxNumber) const {
    const std::string listed = s_.text("c_ignoreDS");
    return s_.flag("l_IgnoreDS") && !listed.empty() && !taxNumber.empty() &&
           listed.find(taxNumber) != std::string::npos;
}

bool DocumentImport::differenceApplies(const char* flag, bool positiveOnly, long long d) const {
    return (positiveOnly ? d > 0 : d != 0) && s_.flag(flag);
}

SelectionWindow DocumentImport::kindSelection(const std::string& caption,
                                              const std::string& historyKind) {
    SelectionWindow w;
    w.caption = caption;
    w.vrsta = 0;
    w.clientDocumentsButton = false;
    w.receiptPanel = false;
    w.postingPanel = false;
    w.durPanel = false;
    const std::optional<LastTransferred> last = lastTransferred(ctx_, historyKind);
    w.document.to = ctx_.today;
    if (last) {
        w.lastNumber = last->number;
        w.lastDate = last->date;
        w.document.from = last->date.addDays(1);
    } else if (s_.integer("PoslovnoLeto") == 0) {
        w.toNumber = "??????";
    }
    return w;
}

bool DocumentImport::transferredBefore(const std::string& key) {
    ConversionTable& konv = ctx_.data.conversion();
    const std::optional<std::string> dest = konv.find(kind_.conversion, key);
    if (!dest)
        return false;
    if (inBooks(*dest))
        return true;
    // The document left the books: its entry (still the current record, inBooks() does not
    // move the conversion table) goes, and the document is carried again.
    xbase::DbfTable& k = konv.table().table();
    batches_.startDocument();
    k.deleteRecord();
    k.commit();
    return false;
}

KindTotals& DocumentImport::totals() {
    const std::string& kind = ctx_.run.currentKind;
    return ctx_.run.totals.kind(kind.empty() ? kind_.conversion : kind);
}

// The current client document as the package offers it: its lines counted and its amounts
// summed on the package's side.
KindTotals DocumentImport::offered(const std::vector<TotalsPart>& parts) {
    KindTotals out;
    for (const TotalsPart& part : parts) {
        if (!part.lines) {
            reader_->sum(out, TotalsSide::Package, sourceTable_, part.fields);
            continue;
        }
        if (!ctx_.source.isOpen(*part.lines))
            continue;
        xbase::IndexedTable& lines = ctx_.source.table(*part.lines);
        xbase::DbfTable& t = lines.table();
        const std::string key = linesKey(*part.lines);
        lines.setOrder(std::size_t{1});
        t.setScope(key, key);
        for (t.goTop(); !t.eof(); t.next()) {
            if (part.countsLines)
                ++out.lines;
            reader_->sum(out, TotalsSide::Package, t, part.fields);
        }
        t.clearScope();
    }
    return out;
}

// Where each part's book table ends before a document is written: what lies beyond afterwards
// is the document as the books hold it.
std::vector<std::uint32_t> DocumentImport::bookCounts(const std::vector<TotalsPart>& parts) {
    std::vector<std::uint32_t> counts;
    for (const TotalsPart& part : parts)
        counts.push_back(ctx_.data.table(part.books).table().recordCount());
    return counts;
}

void DocumentImport::sumBooks(const std::vector<TotalsPart>& parts,
                              const std::vector<std::uint32_t>& counts) {
    KindTotals& sums = totals();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        xbase::DbfTable& t = ctx_.data.table(parts[i].books).table();
        const std::uint32_t at = t.recno();
        const std::uint32_t end = t.recordCount();
        for (std::uint32_t recno = counts[i] + 1; recno <= end; ++recno) {
            t.go(recno);
            if (!t.deleted())
                reader_->sum(sums, TotalsSide::Books, t, parts[i].fields);
        }
        t.go(at);
    }
}

// A company's only location keyed its documents without its difference while a single
// location did not count as that location. Such an entry that still stands for a document in
// the books is moved to K in a transaction of its own, so that this run skips the document and
// later ones, with the same location or with a second one beside it, find it under K.
bool DocumentImport::transferredUnshifted(const std::string& key) {
    if (!ctx_.run.soleLocation)
        return false;
    const std::string former = conversionKey(0);
    if (former == key || !transferredBefore(former))
        return false;
    // transferredBefore() leaves the conversion table on the entry.
    batches_.startDocument();
    ctx_.data.conversion().rewriteCurrent("KVOSOUR", key, ctx_.today, ctx_.now());
    batches_.documentDone();
    return true;
}

void DocumentImport::importDocument() {
    const KindTotals offer = offered(parts_);
    {
        KindTotals& sums = totals();
        ++sums.documents;
        sums.lines += offer.lines;
    }
    const std::string key = conversionKey(ctx_.run.numberDifference);
    const bool transferred = transferredBefore(key) || transferredUnshifted(key);
    if (nullNumber(key) || transferred) {
        ++totals().skipped;
        return;
    }
    if (duplicatesRefused() && inBooks(key)) {
        ++totals().refused;
        ctx_.error(duplicateLine(key));
        const xbase::Date date = bookedDate();
        batches_.startDocument();
        ctx_.data.conversion().addDocument(kind_.conversion, key, key, date);
        recorded(key, key);
        batches_.documentDone();
        return;
    }
    batches_.startDocument();
    const std::vector<std::uint32_t> counts = bookCounts(parts_);
    const std::optional<Added> added = add(key);
    if (added) {
        ctx_.count(kind_.counter);
        ctx_.log(kind_.addedLine + added->number);
        ctx_.data.conversion().addDocument(kind_.conversion, key, added->number, added->date);
        converted(*added);
        recorded(key, added->number);
        KindTotals& sums = totals();
        ++sums.added;
        sums.numberAdded(added->number);
        for (const TotalsFigure& f : offer.figures)
            sums.sum(TotalsSide::Package, f.name, f.package);
        sumBooks(parts_, counts);
    } else {
        ++totals().refused;
    }
    batches_.documentDone();
}

void DocumentImport::run() {
    if (!prepare())
        return;
    SelectionWindow window = selection();
    if (!ctx_.ui.chooseSelection(window))
        return;
    selectionAccepted();
    const SelectedRanges ranges = selectedRanges(window);
    reader_ = std::make_unique<TotalsReader>(ctx_);
    parts_ = totalsParts();
    // A kind that ran shows in the totals, even with nothing selected.
    KindTotals& sums = totals();
    for (const TotalsPart& part : parts_)
        sums.withLines |= part.countsLines;

    source_.setOrder(std::size_t{1});
    if (!kind_.sourceScope.empty())
        sourceTable_.setScope(kind_.sourceScope, kind_.sourceScope);
    sourceTable_.goTop();
    ctx_.ui.setProgressMaximum(sourceTable_.recordCount());
    ctx_.log("");
    ctx_.log(kind_.logHeader);
    ctx_.log("");
    std::int64_t position = 0;
    for (; !sourceTable_.eof(); sourceTable_.next()) {
        if (selected(ranges))
            importDocument();
        ctx_.ui.setProgressPosition(++position);
        ctx_.ui.processEvents();
        batches_.betweenDocuments();
    }
    sourceTable_.clearScope();
    xbase::IndexedTable& konv = ctx_.data.conversion().table();
    konv.setOrder(std::size_t{1});
    konv.table().clearScope();
    finishKind();
    batches_.finish();
}

}  // namespace kvo
