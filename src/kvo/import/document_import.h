#pragma once
// The loop every document importer shares: the selection window, then for each client document
// in the source table's order its range and kind filters, its conversion key, the earlier
// transfer (a conversion entry whose document left the books is dropped, so the document goes
// in again), the null number, the document already in the books without a conversion entry
// (an error line, and the entry that makes it count as transferred), and the document added
// with its log line, counter and conversion entry. Each document is one member of the run's
// transactions. Every selected document is reported to the run's control totals (counted as
// added, skipped or refused); one added has its parts summed as the package holds them and as
// the records appended to the books hold them.
//
// A subclass states only what its kind does differently: the window, the filters, the key,
// where the books hold a number, how a document is written and what its totals sum. It owns nothing
// of the tables it names; the context and the batches outlive it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"
#include "kvo/import/selection.h"
#include "kvo/import/totals_reader.h"

namespace kvo {

// What tells one kind apart in the shared loop.
struct DocumentKind {
    std::string conversion;  // KVOCTRL of its conversion entries ("STRO", "PRED")
    std::string logHeader;   // the run-log line before its documents ("Prenos prejetih faktur")
    std::string addedLine;  // the log line before the new number ("Dodan prejeti račun številka ")
    Counter counter;        // the summary counter of documents added
    std::string sourceScope;  // a scope of the source table's order 1 ("P" for pro-forma), or ""
};

// A part of a document for the control totals: the header (the source table's current record)
// or the rows of a line table, where the books keep them, and the amounts it carries.
struct TotalsPart {
    std::optional<SourceTable> lines;  // none: the header
    BookTable books;
    AmountFields fields;
    bool countsLines = false;  // its rows are the document's lines in the totals
};

class DocumentImport {
  public:
    virtual ~DocumentImport() = default;
    DocumentImport(const DocumentImport&) = delete;
    DocumentImport& operator=(const DocumentImport&) = delete;

    // The whole importer: nothing happens when prepare() refuses or the window is cancelled.
    void run();

  protected:
    // `source` is the client's table of document headers, read in its order 1.
    DocumentImport(ImportContext& ctx, DocumentBatches& batches, xbase::IndexedTable& source,
                   DocumentKind kind);

    // Before the window: preconditions and seeding. False ends the importer.
    virtual bool prepare() { return true; }
    // The window as this kind fills it (see kindSelection() for the common form).
    virtual SelectionWindow selection() = 0;
    // After "V redu".
    virtual void selectionAccepted() {}
    // Whether the current client document passes the ranges and the kind's own filters.
    virtual bool selected(const SelectedRanges& ranges) = 0;
    // The conversion key K of the current client document under a location's number
    // `difference` (the run's, or 0 for the key a run without it wrote).
    virtual std::string conversionKey(long long difference) = 0;
    // Whether the books hold the document `number` (as a conversion entry names it); on true
    // the books' table stands on it. Must not move the conversion table.
    virtual bool inBooks(const std::string& number) = 0;
    // Whether a conversion entry of K makes the document transferred; the default drops an
    // entry whose document left the books and answers whether one is left.
    virtual bool transferredBefore(const std::string& key);
    // A document never transferred: by default a key of "000000".
    virtual bool nullNumber(const std::string& key) { return key == "000000"; }
    // Whether a key the books already hold (without a conversion entry) is refused as a
    // duplicate. False lets add() number the document anew.
    virtual bool duplicatesRefused() { return true; }
    // The error line of a duplicate and the date of the document the books hold under K (the
    // books' table stands on it).
    virtual std::string duplicateLine(const std::string& key) = 0;
    virtual xbase::Date bookedDate() = 0;

    // Writes the current client document. Nothing when it could not be numbered (the reason
    // is in the error list); else its number in the books and the date its conversion entry
    // keeps.
    struct Added {
        std::string number;
        xbase::Date date;
    };
    virtual std::optional<Added> add(const std::string& key) = 0;
    // After the added document's conversion entry, in the same group: what belongs to the
    // document and names the number it got through the conversion table.
    virtual void converted(const Added&) {}
    // After any conversion entry the loop writes (a document added, or one the books held
    // already), in the same group: the client document of `key` is `number` in the books.
    virtual void recorded(const std::string& key, const std::string& number) {
        (void)key;
        (void)number;
    }
    // After the loop, with every document durable.
    virtual void finishKind() {}

    // Control totals: the parts a document of this kind is made of; none counts documents only.
    virtual std::vector<TotalsPart> totalsParts() { return {}; }
    // The key of the current client document's rows in order 1 of the line table `lines`.
    virtual std::string linesKey(SourceTable lines) {
        (void)lines;
        return {};
    }

    // The document-date window of the kinds without receipt, posting or DUR dates: the last
    // document of `historyKind` transferred (none with a transfer mark), from the day after it
    // to today; without one, up to today, and "??????" as the to-number when the business
    // year is 0.
    SelectionWindow kindSelection(const std::string& caption, const std::string& historyKind);
    // Whether `taxNumber` is one the settings list as never transferred (l_IgnoreDS with
    // c_ignoreDS).
    bool ignoredTaxNumber(const std::string& taxNumber) const;
    // Whether the location's difference applies under the setting `flag`.
    bool differenceApplies(const char* flag, bool positiveOnly = false) const {
        return differenceApplies(flag, positiveOnly, ctx_.run.numberDifference);
    }
    // Whether the difference `d` applies under the setting `flag`.
    bool differenceApplies(const char* flag, bool positiveOnly, long long d) const;

    ImportContext& ctx_;
    DocumentBatches& batches_;
    xbase::IndexedTable& source_;
    xbase::DbfTable& sourceTable_;
    const CompanySettings& s_;
    const DocumentKind kind_;

  private:
    void importDocument();
    bool transferredUnshifted(const std::string& key);
    KindTotals& totals();
    KindTotals offered(const std::vector<TotalsPart>& parts);
    std::vector<std::uint32_t> bookCounts(const std::vector<TotalsPart>& parts);
    void sumBooks(const std::vector<TotalsPart>& parts, const std::vector<std::uint32_t>& counts);

    std::unique_ptr<TotalsReader> reader_;
    std::vector<TotalsPart> parts_;
};

}  // namespace kvo
