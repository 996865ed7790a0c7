#pragma once
// The structure of the books: for every table of the accounting suite that KVO touches, its
// fields and the suite's index file with its tags; for every table of the client's package, its
// fields and the one tag the import builds on it. docs/books.md lists the key expressions.
//
// The suite's key expressions are our choice (the program relies only on the orders and tag
// names); order 1 of each index file is the one the import selects. Field widths follow the
// reference tables where they exist; the rest are assumptions written down in docs/books.md.

#include <string>
#include <string_view>
#include <vector>

#include "xbase/dbf/dbf_header.h"

namespace kvo::books {

struct TagSpec {
    std::string name;
    std::string keyExpression;
};

struct IndexSpec {
    std::string name;           // file name without extension, e.g. "racnindx"
    std::vector<TagSpec> tags;  // in creation order: tag 1 is order 1
};

struct TableSchema {
    std::string code;      // "RACN"
    std::string fileName;  // "RACN.DBF"
    std::vector<xbase::FieldSpec> fields;
    IndexSpec index;
    bool oemText = true;  // false: text stored in Windows-1250 (the conversion table)
};

// Fields that a table may lack (older tables, or options of a test): builders may drop them.
// The organisation-variant fields change keys and have options of their own.
struct SchemaVariant {
    bool vstrVari = false;  // VSTR has VSTRVARI (and it is part of order 1)
    bool orgeVari = false;  // ORGE has ORGEVARI
};

// The table codes of the company's books, in the order they are built: PERS, POPA, RACN, RACP,
// STRO, PTXT, PTNL, KNZR, PRAC, PRAP, TRCA, MATE, ORGE, VSTR, KVOKONV.
const std::vector<std::string>& serviceTableCodes();

// The suite's table `code` (case-blind). Throws std::invalid_argument for an unknown code.
TableSchema serviceSchema(std::string_view code, const SchemaVariant& variant = {});

// The client's tables in the package: PERS, POPA, RACN, RACP, STRO, PTXT, PTNL, KNZR, PRAC,
// PRAP, TRCA, ORGE, VSTR, MATE. Same field names as the suite's tables, without the fields
// that only the import writes (posting mark, update flag, import marker, import stamps).
const std::vector<std::string>& clientTableCodes();

// The client's table `code` with `index` set to the file and tag the import builds on it
// (one tag). Throws std::invalid_argument for an unknown code.
TableSchema clientSchema(std::string_view code, const SchemaVariant& variant = {});

}  // namespace kvo::books
