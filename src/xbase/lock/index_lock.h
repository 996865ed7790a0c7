#pragma once
// The lock on a CDX or NSX index file: shared while pages are read, exclusive while they are
// written. One lock protects every tag of the file. CDX files are locked at 0x7FFFFFFE; NSX
// files at 1 000 000 000 (Clipper) and 0x7FFFFFFE (FoxPro family), in that order.
//
// Never hold an index lock while waiting for a record lock.

#include <vector>

#include "xbase/file.h"
#include "xbase/lock/lock_policy.h"
#include "xbase/lock/lock_scheme.h"
#include "xbase/lock/table_locks.h"

namespace xbase {

// The ranges an index file of `family` is locked at, in acquisition order.
std::vector<LockRange> indexLockRanges(LockFamily family, const LockPolicy& policy);

// Not thread-safe; one owner. `index` must outlive this object and be the File the index is
// read and written through. Calls nest: a read or write lock taken while a write lock is held
// costs nothing (the file lock stays exclusive until the last unlock), and each lock call needs
// its own unlock. The destructor releases whatever is
// still held and never throws.
class IndexLock {
  public:
    IndexLock(File& index, LockFamily family, LockPolicy policy = {});
    ~IndexLock();
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

    // Shared lock; waits per policy, LockError on timeout.
    void lockRead();
    void unlockRead();
    // Exclusive lock; waits per policy, LockError on timeout. REQUIRES: no read lock is held
    // (an upgrade could deadlock two upgraders; throws xbase::Error).
    void lockWrite();
    void unlockWrite();

    bool readLocked() const { return readDepth_ > 0; }
    bool writeLocked() const { return writeDepth_ > 0; }
    // Whether the lock now held has stayed on the file since the previous hold ended (a
    // transaction held its release back), so no other program can have written the index in
    // between: what was read under the previous hold is still current.
    bool heldThroughout() const { return throughout_; }

  private:
    bool held() const { return readDepth_ + writeDepth_ > 0; }
    // Whether the file holds back the release of every range (see File::unlockHeldBack).
    bool releaseHeldBack() const;
    void releaseIfIdle();

    File& file_;
    std::vector<LockRange> ranges_;
    LockPolicy policy_;
    int readDepth_ = 0;
    int writeDepth_ = 0;
    bool physical_ = false;  // whether ranges_ are locked on the file
    bool throughout_ = false;
};

}  // namespace xbase
