#pragma once
// kvo-batch --dry-run: the whole transfer, both phases, into a scratch copy of the company's
// books. The company folder and the data root's own files (where a shared partner list may
// live) are copied into a scratch area under the temporary folder and the session is pointed
// at the copy before the company is loaded, so that the load, the run and every write they
// make land there; the global settings file is not written either. The run's log files go
// where a transfer's go, their names led by "POSKUS_". After the run, report() prints what the
// transfer would add; the scratch area goes with the object.

#include <cstddef>
#include <filesystem>
#include <iosfwd>

#include "batch/batch_session.h"

namespace kvo::batch {

inline constexpr const char* kDryRunLogPrefix = "POSKUS_";

class DryRunArea {
  public:
    // REQUIRES: the company is selected in the session's data area. Copies it and selects it
    // again in the copy. Throws std::filesystem::filesystem_error when the copy fails.
    explicit DryRunArea(BatchSession& session);
    ~DryRunArea();
    DryRunArea(const DryRunArea&) = delete;
    DryRunArea& operator=(const DryRunArea&) = delete;

    // What the run did to the copy: per kind the documents it would add with their first and
    // last numbers, the new partners and materials, the client's transaction types without a
    // conversion, and every error line.
    void report(std::ostream& out) const;

  private:
    BatchSession& session_;
    std::filesystem::path scratch_;
    std::filesystem::path partners_;   // POPA.DBF of the copy
    std::filesystem::path materials_;  // MATE.DBF of the copy
    std::uint32_t partnersBefore_ = 0;
    std::uint32_t materialsBefore_ = 0;
};

}  // namespace kvo::batch
