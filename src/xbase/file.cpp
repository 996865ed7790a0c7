/*
 * Routes every storage call of File: with a transaction overlay attached the call goes to the
 * overlay, otherwise to the subclass's do* primitive on the real storage. sync() alone does
 * nothing under an overlay. readExact adds an end-of-file check on top of readAt.
 */
#include "xbase/file.h"

#include "xbase/error.h"
#include "xbase/file_overlay.h"

namespace xbase {

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
    return overlay_ ? overlay_->read(offset, buffer, n) : doReadAt(offset, buffer, n);
}

void File::writeAt(std::uint64_t offset, const void* data, std::size_t n, const void* was) {
    // Only the overlay receives the `was` bytes; a plain storage write ignores them.
    if (overlay_)
        overlay_->write(offset, data, n, was);
    else
        doWriteAt(offset, data, n);
}

std::uint64_t File::size() {
    return overlay_ ? overlay_->size() : doSize();
}

void File::truncate(std::uint64_t size) {
    if (overlay_)
        overlay_->truncate(size);
    else
        doTruncate(size);
}

void File::sync() {
    // Inside a transaction the commit makes the file durable.
    if (!overlay_)
        doSync();
}

bool File::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    return overlay_ ? overlay_->tryLock(offset, length, exclusive)
                    : doTryLock(offset, length, exclusive);
}

void File::unlock(std::uint64_t offset, std::uint64_t length) {
    if (overlay_)
        overlay_->unlock(offset, length);
    else
        doUnlock(offset, length);
}

bool File::unlockHeldBack(std::uint64_t offset, std::uint64_t length) const {
    // Without an overlay nothing is held back, so the answer is false.
    return overlay_ && overlay_->releaseHeldBack(offset, length);
}

void File::readExact(std::uint64_t offset, void* buffer, std::size_t n) {
    // A short count, which readAt returns only at end of file, becomes a CorruptionError naming
    // the path and the offset.
    if (readAt(offset, buffer, n) != n) {
        throw CorruptionError(path(), offset, "unexpected end of file");
    }
}

}  // namespace xbase
