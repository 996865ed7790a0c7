/*
 * Turns an index file's family and policy into its lock ranges, then counts nested read and write
 * holds so the file's ranges are locked on the first hold and released only when both counts are
 * back to zero. Before each new physical lock it asks the file whether the release of every range
 * was held back, and keeps that answer for heldThroughout().
 */
#include "xbase/lock/index_lock.h"

#include "xbase/error.h"
#include "xbase/lock/lock_attempt.h"

namespace xbase {

std::vector<LockRange> indexLockRanges(LockFamily family, const LockPolicy& policy) {
    if (family == LockFamily::Cdx)
        return {kCdxIndexLock};
    // Only NSX files get here. ClipperAndFox falls through to both bytes, the Clipper one first.
    switch (policy.nsxSchemes) {
        case NsxSchemes::Clipper:
            return {kClipperIndexLock};
        case NsxSchemes::Fox:
            return {kCdxIndexLock};
        case NsxSchemes::ClipperAndFox:
            break;
    }
    return {kClipperIndexLock, kCdxIndexLock};
}

IndexLock::IndexLock(File& index, LockFamily family, LockPolicy policy)
    : file_(index), ranges_(indexLockRanges(family, policy)), policy_(policy) {}

bool IndexLock::releaseHeldBack() const {
    for (const LockRange& r : ranges_) {
        // Stops at the first range whose release was not held back, so the result is true only if
        // all of them were.
        if (!file_.unlockHeldBack(r.offset, r.length))
            return false;
    }
    return true;
}

IndexLock::~IndexLock() {
    if (physical_)
        unlockAllQuietly(file_, ranges_);
}

void IndexLock::lockRead() {
    if (!held()) {
        // Asked before lockAllWaiting, while no range is locked by this object.
        const bool kept = releaseHeldBack();
        lockAllWaiting(file_, ranges_, false, policy_, "index read lock");
        physical_ = true;
        throughout_ = kept;
    }
    // While a write lock is held, a read lock only raises the count, so the file lock stays
    // exclusive.
    ++readDepth_;
}

void IndexLock::lockWrite() {
    if (writeDepth_ == 0) {
        if (readDepth_ > 0)
            throw Error(file_.path(), "index write lock requested while a read lock is held");
        const bool kept = releaseHeldBack();
        lockAllWaiting(file_, ranges_, true, policy_, "index write lock");
        physical_ = true;
        throughout_ = kept;
    }
    ++writeDepth_;
}

void IndexLock::unlockRead() {
    if (readDepth_ == 0)
        return;
    --readDepth_;
    // For example, lockWrite, lockRead, unlockWrite leaves readDepth_ at 1, so the file stays
    // locked exclusively until unlockRead.
    releaseIfIdle();
}

void IndexLock::unlockWrite() {
    if (writeDepth_ == 0)
        return;
    --writeDepth_;
    releaseIfIdle();
}

void IndexLock::releaseIfIdle() {
    if (held() || !physical_)
        return;
    physical_ = false;
    unlockAll(file_, ranges_);
}

}  // namespace xbase
