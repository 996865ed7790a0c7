#pragma once
// The company record `tFirma`: the chosen company's own entry in its employee table PERS (code
// "9999"), as the wizard shows it and the run checks it. All values are trimmed UTF-8 texts.

#include <string>

#include "xbase/dbf/dbf_table.h"

namespace kvo {

struct CompanyRecord {
    std::string name1;  // name line 1
    std::string name2;  // name line 2 (or the owner's name when it was empty)
    std::string owner;  // sole traders only: first and last name (+ " s.p.")
    std::string postAndPlace;
    std::string street;
    std::string taxNumber;
    std::string bankAccount;
    std::string indicator;
};

// Fills a record from the PERS row the table stands on (the company's row "9999"): the name
// lines, the owner of a sole trader ("O" or "Z"), and the address, tax number, bank account and
// indicator.
CompanyRecord readCompanyRecord(const xbase::DbfTable& pers);

}  // namespace kvo
