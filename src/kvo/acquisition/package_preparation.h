#pragma once
// Preparing the unpacked package for the importers: old index files away, the tables opened,
// packed and indexed in the fixed order with the run log lines, the company check, then order
// 1 everywhere and the client's transaction types and cost centres indexed last.

#include <filesystem>
#include <memory>
#include <string>

#include "kvo/acquisition/company_check.h"
#include "kvo/acquisition/source_tables.h"
#include "kvo/app/environment.h"
#include "xbase/file.h"

namespace kvo {

class Ui;

struct PreparedPackage {
    bool belongs = false;  // the package passed the company check; `tables` are open
    SourcePresence presence;
    SourceNumbering numbering;
    SourceCompanyMarks marks;
    std::unique_ptr<SourceTables> tables;  // closed when the check failed
};

// REQUIRES: PERS.DBF is in `unpackDir` (the caller refuses a package without it).
// Logs "" and "Indeksiranje prebranih podatkov.", then each present table's code replaced in
// place by its progress; keeps the client's numbering values right after PERS. A package of
// another company shows kWrongCompanyMessage, closes every table and answers belongs = false
// (the caller adds the message to the error list). Throws xbase::Error for engine failures
// (a missing POPA.DBF among them) after closing the tables. Writes only in `unpackDir`.
PreparedPackage prepareSourceTables(const std::filesystem::path& unpackDir, IndexKind kind,
                                    const std::string& companyTaxNumber, Ui& ui,
                                    xbase::FileSystem& fs = xbase::FileSystem::native());

}  // namespace kvo
