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

bool DocumentImport::differenceApplies(const char* flag, bool positiveOnly) const {
    const long long d = ctx_.run.numberDifference;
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

void DocumentImport::importDocument() {
    const std::string key = conversionKey();
    const bool transferred = transferredBefore(key);
    if (nullNumber(key) || transferred)
        return;
    if (duplicatesRefused() && inBooks(key)) {
        ctx_.error(duplicateLine(key));
        const xbase::Date date = bookedDate();
        batches_.startDocument();
        ctx_.data.conversion().addDocument(kind_.conversion, key, key, date);
        batches_.documentDone();
        return;
    }
    batches_.startDocument();
    const std::optional<Added> added = add(key);
    if (added) {
        ctx_.count(kind_.counter);
        ctx_.log(kind_.addedLine + added->number);
        ctx_.data.conversion().addDocument(kind_.conversion, key, added->number, added->date);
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
    }
    sourceTable_.clearScope();
    xbase::IndexedTable& konv = ctx_.data.conversion().table();
    konv.setOrder(std::size_t{1});
    konv.table().clearScope();
    finishKind();
    batches_.finish();
}

}  // namespace kvo
