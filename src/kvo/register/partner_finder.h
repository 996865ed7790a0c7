#pragma once
// The live search of the partner search window over the service's partner list POPA. A complete
// code of an existing partner typed into the search field chooses that partner at once; any
// other text moves the list to the nearest partner: by code while the text is digits, by name
// otherwise. The list is shown in name order (order 2) under whatever filter the table has.
//
// The caller owns the table and keeps it open while the finder lives; the finder only moves
// the table's cursor and leaves it on order 2.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/index/indexed_table.h"

namespace kvo {

// One partner as the search window lists it.
struct PartnerListRow {
    std::uint32_t recno = 0;
    std::string code;       // POPACTRL
    std::string shortName;  // POPAKRNZ
    std::string vatPrefix;  // POPADAVP
    std::string taxNumber;  // POPADAVS
    std::string name;       // POPANAZI
    std::string name1;      // POPANAZ1
    std::string name2;      // POPANAZ2
    std::string street;     // POPAULCA
    std::string place;      // POPAKRAJ
};

class PartnerFinder {
  public:
    explicit PartnerFinder(xbase::IndexedTable& popa);

    // Every partner the list shows, in name order.
    std::vector<PartnerListRow> rows();

    // A change of the search text: the code of the partner when the text is a complete code
    // (as many digits as the code field holds) of an existing partner; otherwise nullopt, with
    // the table on the nearest partner in the order searched (at the end when none follows).
    std::optional<std::string> textChanged(std::string_view text);
    // The same move without choosing: for a text the window starts with.
    void moveTo(std::string_view text);

    // The record the table is on; 0 at the end of the list.
    std::uint32_t current() const;
    // The code of the partner the table is on; empty at the end of the list.
    std::string currentCode() const;

  private:
    xbase::IndexedTable& popa_;
    std::size_t codeWidth_;
};

}  // namespace kvo
