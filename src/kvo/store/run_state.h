#pragma once
// What one import run keeps while it goes: the error list (one line per problem; the run log
// itself goes to its file as it is written), the counters of what was added, the transfer mark and
// number difference of the chosen source location, the kinds switched on, and the client company's
// kind PERSFOZN; also the control totals. The run resets it at its start.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kvo/store/control_totals.h"

namespace kvo {

// The run's counters, in the order of the summary.
enum Counter : std::size_t {
    kPartnersAdded,
    kEmployeesAdded,
    kInvoicesAdded,
    kCostsAdded,
    kDeliveryNotesAdded,
    kProFormaAdded,
    kExciseAdded,
    kTravelOrdersAdded,
    kBankItemsAdded,
    kCostCentresAdded,
};

struct RunState {
    std::vector<std::string> errors;
    std::array<int, 10> counters{};  // documents and codes added, per kind
    std::string transferMark;        // the source location's ID ("" when none)
    long long numberDifference = 0;  // added to document numbers of that location
    std::string differenceText;      // the difference as the location entry writes it
    // The company's only location: entries written before a single location counted as that
    // location (documents without the difference, partners under formerSuffix) still count.
    bool soleLocation = false;
    std::optional<std::string> formerSuffix;
    std::string persfozn = " ";  // the client company's kind; a blank until read
    std::string currentKind;     // "RACN", "STRO", ... while an importer runs
    ControlTotals totals;        // what each kind offered, added and summed

    void reset() { *this = RunState(); }
};

}  // namespace kvo
