#pragma once
// The service's own numbering of received invoices (`K_STRO` on): a new number is the business
// year's two digits and a four-character serial, one after the highest number the books already
// hold in the company's range (`S_ODST` to `S_DOST`), or, for a source location with a
// difference, in the range that starts at the difference.
//
// Reads the books' STRO (order 1, document number) and leaves it on order 1 without scope at
// its top. The STRO table belongs to the caller.

#include <optional>
#include <string>

#include "xbase/index/indexed_table.h"

namespace kvo {

// The range settings as the importer needs them checked: nothing when both serials are usable,
// else the message that stops the received invoices. An empty serial stands for its default
// ("0001", "ZZZZ"); a given one has four characters, digits for the first (a new year's
// numbering starts from it as a number), digits or capital letters for the last.
std::optional<std::string> badSerialRange(const std::string& low, const std::string& high);

class InternalNumbering {
  public:
    // `year`: two digits; `low`/`high`: the range settings (empty for their defaults);
    // `difference`: the location's difference as written, empty when none is in force (the
    // range settings then do not apply).
    InternalNumbering(xbase::IndexedTable& stro, std::string year, const std::string& low,
                      const std::string& high, std::string difference);

    struct Next {
        std::string number;   // empty when none could be formed
        std::string message;  // the message box to show first, or empty
    };
    // The number after the highest one in the range.
    Next next();
    // Whether `number` is a number of the range that the books do not hold yet: a full range
    // or a number that could not be formed gives none.
    bool usable(const std::string& number);

  private:
    xbase::IndexedTable& stro_;
    std::string year_;
    std::string first_;  // the range's lowest and highest numbers
    std::string last_;
    std::string difference_;
};

}  // namespace kvo
