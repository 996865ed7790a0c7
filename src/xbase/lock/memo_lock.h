#pragma once
// The memo (FPT) file lock: byte 0, exclusive, held while one memo value is allocated and
// written. `memo` is the one File the table writes its memo values through.

#include "xbase/file.h"
#include "xbase/lock/lock_policy.h"

namespace xbase {

// Waits per policy; throws LockError naming the memo file on timeout.
void lockMemoFile(File& memo, LockPolicy policy = {});
void unlockMemoFile(File& memo);

}  // namespace xbase
