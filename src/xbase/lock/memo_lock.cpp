/*
 * Locks the memo byte exclusively, waiting per policy, and unlocks it with one direct call.
 */
#include "xbase/lock/memo_lock.h"

#include "xbase/lock/lock_attempt.h"

namespace xbase {

void lockMemoFile(File& memo, LockPolicy policy) {
    lockAllWaiting(memo, {kMemoLock}, true, policy, "memo file lock");
}

void unlockMemoFile(File& memo) {
    memo.unlock(kMemoLock.offset, kMemoLock.length);
}

}  // namespace xbase
