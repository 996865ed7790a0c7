/*
 * Repeats the attempt with a fixed pause until it succeeds or a deadline set at entry passes.
 */
#include "xbase/io/busy_wait.h"

#include <thread>

namespace xbase {

bool retryWhileBusy(const BusyWait& wait, const std::function<bool()>& attempt) {
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    for (;;) {
        if (attempt())
            return true;
        // Checked after each attempt, so a zero limit still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(wait.pause);
    }
}

}  // namespace xbase
