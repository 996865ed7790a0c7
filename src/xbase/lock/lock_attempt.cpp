/*
 * All-or-nothing locking of a list of byte ranges on one file. tryLockAll records each range it
 * takes, so a refusal or an error releases exactly those ranges. unlockAll walks the list
 * backwards and keeps going past failures. lockAllWaiting repeats tryLockAll against a
 * steady-clock deadline, sleeping between attempts.
 */
#include "xbase/lock/lock_attempt.h"

#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "xbase/error.h"

namespace xbase {

bool tryLockAll(File& file, const std::vector<LockRange>& ranges, bool exclusive) {
    std::vector<LockRange> taken;
    taken.reserve(ranges.size());
    try {
        for (const LockRange& r : ranges) {
            if (!file.tryLock(r.offset, r.length, exclusive)) {
                // The refused range itself was never taken, so only the earlier ones are released.
                unlockAllQuietly(file, taken);
                return false;
            }
            taken.push_back(r);
        }
    } catch (...) {
        unlockAllQuietly(file, taken);
        throw;
    }
    return true;
}

void unlockAll(File& file, const std::vector<LockRange>& ranges) {
    std::exception_ptr first;
    // Reverse order undoes tryLockAll's order. A failing range does not stop the release of the
    // others.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        try {
            file.unlock(it->offset, it->length);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void unlockAllQuietly(File& file, const std::vector<LockRange>& ranges) noexcept {
    try {
        unlockAll(file, ranges);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the caller is already failing or closing
    }
}

void lockAllWaiting(File& file, const std::vector<LockRange>& ranges, bool exclusive,
                    const LockPolicy& policy, std::string_view what) {
    // The deadline is fixed once. With a wait of zero, the first refusal already finds now >=
    // deadline and throws without sleeping.
    const auto deadline = std::chrono::steady_clock::now() + policy.wait;
    while (!tryLockAll(file, ranges, exclusive)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw LockError(file.path(), "could not obtain the " + std::string(what) + " within " +
                                             std::to_string(policy.wait.count()) + " ms");
        }
        // No range is held during this pause, because tryLockAll released its partial set.
        std::this_thread::sleep_for(policy.retryEvery);
    }
}

}  // namespace xbase
