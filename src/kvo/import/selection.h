#pragma once
// The additional selection before a kind of documents is transferred: the window filled with
// the last document of the kind transferred before and the proposed ranges, and the ranges read
// back after "V redu" (an empty from-date is 01.01.1900, an empty to-date 01.01.2900, an empty
// from-number six blanks, an empty to-number "??????", so that every "LLnnnn" lies between).

#include <optional>
#include <string>
#include <string_view>

#include "kvo/import/import_context.h"
#include "kvo/ui/ui.h"

namespace kvo {

// The conversion entry added last for the kind ("RACN", "STRO"): its client number and date.
// Nothing when there is none or the run has a transfer mark (another location's documents do
// not tell where this one stands). Leaves the conversion table on order 1 without scope.
struct LastTransferred {
    std::string number;
    xbase::Date date;
};
std::optional<LastTransferred> lastTransferred(ImportContext& ctx, std::string_view kind);

// The window of the issued invoices, filled as the run proposes it.
SelectionWindow issuedInvoiceSelection(ImportContext& ctx);

struct Bounds {
    xbase::Date from;
    xbase::Date to;
    bool contains(xbase::Date d) const { return !(d < from) && !(to < d); }
};

// The ranges after "V redu".
struct SelectedRanges {
    Bounds document;
    Bounds receipt;
    Bounds posting;
    Bounds vat;
    Bounds dur;
    std::string fromNumber;
    std::string toNumber;
    bool numberIn(std::string_view number) const {
        return !(number < std::string_view(fromNumber)) && !(std::string_view(toNumber) < number);
    }
};
SelectedRanges selectedRanges(const SelectionWindow& window);

}  // namespace kvo
