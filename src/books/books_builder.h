#pragma once
// Test books: a data root with company folders holding the suite's tables and index files, and
// a client package folder with the client's source tables. Everything is written through the
// engine; texts go in as UTF-8 and are stored in CP852 (the conversion table in
// Windows-1250). docs/books.md describes the tables, keys and records.
//
// Not thread-safe; the folders given belong to the caller, who removes them.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "books/records.h"
#include "kvo/app/environment.h"

namespace kvo::books {

// The index kind of a company folder: CDX when its name ends in "._P", "._O", "._D", "._Z" or
// "._B" (case-blind), NSX for every other name.
IndexKind indexKindOfFolder(std::string_view folderName);

struct CompanyOptions {
    std::string folder = "ABC24._P";  // folder name under the data root; picks the index kind
    CompanyFacts facts;
    bool withTaxNumber = true;  // false: PERS "9999" has an empty PERSDAVS
    bool withOrgeVari = false;  // ORGE has ORGEVARI ("9999" holds facts.orgVariant)
    bool withVstrVari = false;  // VSTR has VSTRVARI, and order 1 includes it
    bool withRecords = true;    // false: every table is created empty
    // The full-text files "popaindx.hsx" and "mateindx.hsx" beside POPA and MATE, one entry
    // per record.
    bool withFullText = false;
    // Of "POPA", "VSTR", "ORGE": built in the data root instead of the company folder. A table
    // already in the data root (from an earlier company) is left as it is.
    std::set<std::string> inDataRoot;
    std::set<std::string> omitTables;  // table codes that are not built at all
    std::set<std::string> omitFields;  // field names left out of their tables (e.g. PERSFIR1)
    // Records appended after the sample records, by table code.
    std::map<std::string, std::vector<Row>> extraRecords;
};

struct BuiltTable {
    std::filesystem::path table;  // the DBF file
    std::filesystem::path index;  // its index file
};

struct BuiltCompany {
    std::filesystem::path folder;  // data root / folder name
    IndexKind kind = IndexKind::Cdx;
    std::map<std::string, BuiltTable> tables;  // by table code; where each table was built
};

// Builds one company folder per entry of `companies` under `dataRoot` (created when missing),
// each with every table of serviceTableCodes() that is not omitted and the suite's index file
// of each. Throws std::invalid_argument for a bad option or record (naming the table and
// field), xbase::Error for engine failures.
std::vector<BuiltCompany> buildDataRoot(const std::filesystem::path& dataRoot,
                                        const std::vector<CompanyOptions>& companies);

struct PackageOptions {
    CompanyFacts facts;               // the client's tax number must match the company's
    IndexKind kind = IndexKind::Cdx;  // table format and, with buildIndexes, index format
    bool withOrgeVari = true;
    bool withVstrVari = true;
    bool withRecords = true;
    bool buildIndexes = false;  // also build the one tag per table that the reading phase builds
    std::set<std::string> omitTables;
    std::set<std::string> omitFields;
    std::map<std::string, std::vector<Row>> extraRecords;
};

// Writes the client's tables of clientTableCodes() (minus the omitted ones) into `folder`
// (created when missing), as they come out of the package. The package archive itself is not
// written. Returns the tables by code; `index` is empty unless buildIndexes is set.
std::map<std::string, BuiltTable> buildClientPackage(const std::filesystem::path& folder,
                                                     const PackageOptions& options);

}  // namespace kvo::books
