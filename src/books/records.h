#pragma once
// Records of the test books, as data: each row names fields and gives their values as text.
//
// Value text by field type: C and M as UTF-8 text, N as a decimal number with a point
// ("22.00", "-3"), D as "dd.mm.yyyy" (empty: no date), L as "T" or "F".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvo::books {

using Row = std::vector<std::pair<std::string, std::string>>;

// What the records of one company depend on.
struct CompanyFacts {
    std::string taxNumber = "12345678";  // PERS "9999" PERSDAVS; empty leaves it blank
    std::string firmKind = "P";          // PERS "9999" PERSFOZN, VSTR VSTRFIRM
    std::string orgVariant = "0001";     // ORGE "9999" ORGEVARI, VSTR VSTRVARI (when present)
};

// The suite's records of table `code` for a company: PERS (company record "9999" and two
// employees), POPA (partners, among them codes "    " and "0000"), VSTR, ORGE ("9999" and cost
// centres), MATE (tariffs "9981".."9989" and three materials), PTXT (a further bank account).
// The document tables and the conversion table start empty.
std::vector<Row> serviceRows(std::string_view code, const CompanyFacts& facts);

// The client's records of table `code` in the package: every table of clientTableCodes() has a
// few records that reach the cases the importers distinguish (see docs/books.md).
std::vector<Row> clientRows(std::string_view code, const CompanyFacts& facts);

}  // namespace kvo::books
