#pragma once
// Waiting out a refusal that another program causes for a moment: a read or write that meets
// bytes another program holds locked (byte-range locks are mandatory on Windows), a rename or
// removal of a file another program has open for an instant. The attempt is repeated with a
// pause until it succeeds or the limit has passed; then the caller reports the refusal.

#include <chrono>
#include <functional>

namespace xbase {

struct BusyWait {
    // How long after the first attempt the last one may start.
    std::chrono::milliseconds limit{3000};
    // The pause between two attempts.
    std::chrono::milliseconds pause{5};
};

// Calls `attempt` until it returns true (done) or `wait.limit` has passed; false when the limit
// passed with every attempt refused. `attempt` returns false only for a refusal that waiting
// may cure and throws for any other failure, which ends the waiting.
bool retryWhileBusy(const BusyWait& wait, const std::function<bool()>& attempt);

}  // namespace xbase
