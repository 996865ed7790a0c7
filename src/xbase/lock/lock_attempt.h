#pragma once
// Taking a group of byte ranges on one file as a unit: either every range is locked or none
// is. Several offset sets are locked together (two FoxPro variants, Clipper and FoxPro), and
// holding only some of them would let a program that uses the missing one in.

#include <string_view>
#include <vector>

#include "xbase/file.h"
#include "xbase/lock/lock_policy.h"
#include "xbase/lock/lock_scheme.h"

namespace xbase {

// Tries each range once, in order. On a refusal releases the ranges taken so far (in reverse)
// and returns false. An error of the file is rethrown after that release.
bool tryLockAll(File& file, const std::vector<LockRange>& ranges, bool exclusive);

// Releases every range, in reverse order. Tries all of them even when one fails; then throws
// the first failure.
void unlockAll(File& file, const std::vector<LockRange>& ranges);

// Like unlockAll but never throws: for destructors and clean-up after another error.
void unlockAllQuietly(File& file, const std::vector<LockRange>& ranges) noexcept;

// Retries tryLockAll every policy.retryEvery until policy.wait has passed. Nothing is held
// between attempts, so two waiting programs cannot hold each other's first range.
// Throws LockError naming the file and `what` ("header lock", ...) on timeout.
void lockAllWaiting(File& file, const std::vector<LockRange>& ranges, bool exclusive,
                    const LockPolicy& policy, std::string_view what);

}  // namespace xbase
