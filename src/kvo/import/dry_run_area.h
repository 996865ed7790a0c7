#pragma once
// A trial transfer ("Poskusni prenos"): the whole transfer, both phases, into a scratch copy of
// the company's books. The company folder and the data root's own files (where a shared
// partner list may live) are copied into a scratch area under the temporary folder and the
// session is pointed at the copy before the company is loaded, so that the load, the run and
// every write they make land there. The run's log files go where a transfer's go, their names
// led by "POSKUS_"; the caller leaves the global settings file unwritten and keeps no run
// record. After the run, report() says what the transfer would add. The scratch area goes
// with the object, and the session is pointed back at the real data area.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kvo/store/session.h"
#include "kvo/ui/ui.h"

namespace kvo {

inline constexpr const char* kDryRunLogPrefix = "POSKUS_";

class DryRunArea {
  public:
    // REQUIRES: the company is selected in the session's data area. Copies it and selects it
    // again in the copy. Throws std::filesystem::filesystem_error when the copy fails.
    explicit DryRunArea(Session& session);
    // Removes the copy and selects the company again in the data area it came from.
    ~DryRunArea();
    DryRunArea(const DryRunArea&) = delete;
    DryRunArea& operator=(const DryRunArea&) = delete;

    // What the run did to the copy, line by line: per kind the documents it would add with
    // their first and last numbers, the new partners and materials, the client's transaction
    // types without a conversion (the rows the type dialog offered), and every error line.
    std::vector<std::string> report(const std::vector<TransactionTypeRow>& offeredTypes) const;

  private:
    Session& session_;
    std::string originalRoot_;
    std::string companyName_;
    std::filesystem::path scratch_;
    std::filesystem::path partners_;   // POPA.DBF of the copy
    std::filesystem::path materials_;  // MATE.DBF of the copy
    std::uint32_t partnersBefore_ = 0;
    std::uint32_t materialsBefore_ = 0;
};

}  // namespace kvo
