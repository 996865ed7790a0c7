#pragma once
// What the source company record (the package's PERS record "9999") tells the run: whether
// the package belongs to the chosen company, the client's company mark and indicator, and the
// client's numbering values that the run carries into the books.

#include <optional>
#include <string>
#include <string_view>

#include "xbase/date.h"
#include "xbase/index/indexed_table.h"

namespace kvo {

inline constexpr const char* kWrongCompanyMessage =
    "NAPAKA! Prebrani podatki ne pripadajo izbrani firmi.";

// PERSDOKSFA and PERSDOKSFD of the source company record: an empty text and no date when the
// source PERS lacks the field PERSDOKSFA or the record.
struct SourceNumbering {
    std::string persdoksfa;
    xbase::Date persdoksfd;
};

// The client's marks kept for the importers.
struct SourceCompanyMarks {
    std::string persfozn = " ";  // one character; a blank when not read
    std::string persindi;
};

// REQUIRES: `pers` is the source PERS with its PERSCTRL tag built. Moves the cursor.
SourceNumbering readSourceNumbering(xbase::IndexedTable& pers);

// The company check: seeks "9999" on the PERSCTRL tag of the source PERS. Nothing when there
// is no such record or its PERSDAVS (as read, trailing blanks dropped) differs from
// `companyTaxNumber`; else the marks. Moves the cursor.
std::optional<SourceCompanyMarks> checkSourceCompany(xbase::IndexedTable& pers,
                                                     std::string_view companyTaxNumber);

}  // namespace kvo
