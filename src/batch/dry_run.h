#pragma once
// kvo-batch --dry-run: the whole transfer, both phases, into a scratch copy of the company's
// books (kvo/import/dry_run_area.h); after the run, report() prints what the transfer would
// add. The scratch area goes with the object.

#include <iosfwd>

#include "batch/batch_session.h"
#include "kvo/import/dry_run_area.h"

namespace kvo::batch {

class DryRunArea {
  public:
    // REQUIRES: the company is selected in the session's data area. Throws
    // std::filesystem::filesystem_error when the copy fails.
    explicit DryRunArea(BatchSession& session) : session_(session), area_(session.core) {}

    // What the run did to the copy, with the transaction types the answered dialogs offered.
    void report(std::ostream& out) const;

  private:
    BatchSession& session_;
    kvo::DryRunArea area_;
};

}  // namespace kvo::batch
