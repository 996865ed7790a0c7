#pragma once
// Taking back one whole transfer from its run record (run_record.h): the records it appended
// are marked deleted, the records it changed get back what they held before, its conversion
// records go (so that the next transfer of the same package adds everything again), and the
// company settings keys it wrote get their old values. Partners and materials leave the
// full-text indexes as the suite's deletions leave them.
//
// The undo refuses, changing nothing, when a record the transfer wrote holds something else
// now than the transfer left in it (another user changed it; the refusal names every such
// record), or when a later transfer of the company, or a later one that used a table this one
// wrote into (partners in the data root, which several companies share), is not taken back
// first. The changes of the books are one engine
// transaction; the run record is marked as taken back after it, and the undo's lines go to its
// own log file "PREKLIC_PRENOSA_<stamp>.log" beside the run records.

#include <filesystem>
#include <string>
#include <vector>

#include "kvo/app/environment.h"
#include "xbase/file.h"

namespace kvo {

struct UndoRequest {
    std::filesystem::path logFolder;  // where the transfers left their logs and run records
    std::string companyDir;           // the company's folder
    IndexKind kind = IndexKind::Cdx;
    std::string run;    // the run's stamp, or "last": the latest transfer not taken back
    std::string stamp;  // the undo's own stamp (YYYYMMDDhhnnss)
};

enum class UndoOutcome { Done, Refused };

struct UndoResult {
    UndoOutcome outcome = UndoOutcome::Refused;
    std::vector<std::string> log;  // what the undo did or why it refused, line by line
    std::filesystem::path logFile;
};

// Engine and file failures throw xbase::Error (the books are then as they were).
UndoResult undoRun(xbase::FileSystem& fs, const UndoRequest& request);

}  // namespace kvo
