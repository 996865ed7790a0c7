/*
 * Carries out HeldRanges' lock calls on the system through segments_, a map from offset to Segment
 * recording each lock made and not yet undone. Segments never overlap, and each system unlock
 * covers exactly one whole segment, so changing part of a segment means unlocking it and locking
 * its pieces afresh. Another user can take the bytes in that moment, which lost reports as an
 * Error. tryLock and unlock turn the caller's range into calls through held_, and apply carries
 * out each call.
 */
#include "xbase/io/lock_segments.h"

#include <vector>

#include "xbase/error.h"

namespace xbase {

LockSegments::LockSegments(System& system, std::string path)
    : system_(system), path_(std::move(path)) {}

void LockSegments::lost(std::uint64_t offset, std::uint64_t length) const {
    throw Error(path_, "the lock of " + std::to_string(offset) + "+" + std::to_string(length) +
                           " was lost to another user while it was rearranged");
}

// Segment at 10 of length 20, splitAt(15): unlock 10+20, then lock 10+5 and 15+15. A point at a
// segment start or outside every segment changes nothing.
void LockSegments::splitAt(std::uint64_t at) {
    auto it = segments_.lower_bound(at);
    if (it == segments_.begin())
        return;
    --it;
    const std::uint64_t offset = it->first;
    const Segment whole = it->second;
    if (offset + whole.length <= at)
        return;
    system_.unlock(offset, whole.length);
    // Erased before relocking, so a refused lock never leaves recorded a segment the system no
    // longer holds.
    segments_.erase(it);
    const Segment head{at - offset, whole.exclusive};
    const Segment tail{offset + whole.length - at, whole.exclusive};
    if (!system_.lock(offset, head.length, head.exclusive)) {
        lost(offset, head.length);
    }
    segments_[offset] = head;
    if (!system_.lock(at, tail.length, tail.exclusive))
        lost(at, tail.length);
    segments_[at] = tail;
}

bool LockSegments::retake(std::uint64_t offset, bool exclusive) {
    // Throws std::out_of_range unless a segment starts at offset; apply only passes offsets of
    // segments it found.
    Segment& segment = segments_.at(offset);
    system_.unlock(offset, segment.length);
    if (system_.lock(offset, segment.length, exclusive)) {
        segment.exclusive = exclusive;
        return true;
    }
    // If the new kind is refused the old one is taken back; if even that is refused the segment is
    // dropped and lost throws.
    if (!system_.lock(offset, segment.length, segment.exclusive)) {
        const std::uint64_t length = segment.length;
        segments_.erase(offset);
        lost(offset, length);
    }
    return false;
}

bool LockSegments::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    std::vector<HeldRanges::Call> done;
    for (const auto& call : held_.lockCalls(offset, length, exclusive)) {
        if (!apply(call)) {
            // Every call before it took bytes nothing held.
            for (const auto& made : done)
                apply({made.offset, made.length, HeldRanges::Kind::Unlock});
            return false;
        }
        done.push_back(call);
    }
    held_.add(offset, length, exclusive);
    return true;
}

void LockSegments::unlock(std::uint64_t offset, std::uint64_t length) {
    for (const auto& call : held_.unlockCalls(offset, length))
        apply(call);
}

bool LockSegments::apply(const HeldRanges::Call& call) {
    const std::uint64_t begin = call.offset;
    const std::uint64_t end = call.offset + call.length;
    splitAt(begin);
    // After both splits every segment that overlaps the call lies wholly inside it.
    splitAt(end);
    std::vector<Range> gaps;
    std::vector<std::uint64_t> inside;
    std::uint64_t at = begin;
    // Call 0+30 over one segment at 10 of length 5: gaps 0+10 and 15+15, inside {10}.
    for (auto it = segments_.lower_bound(begin); it != segments_.end() && it->first < end; ++it) {
        if (it->first > at)
            gaps.push_back({at, it->first - at});
        inside.push_back(it->first);
        at = it->first + it->second.length;
    }
    if (at < end)
        gaps.push_back({at, end - at});

    // Unlocking ignores the gaps, which hold nothing, and always returns true.
    if (call.kind == HeldRanges::Kind::Unlock) {
        for (const std::uint64_t offset : inside) {
            system_.unlock(offset, segments_.at(offset).length);
            segments_.erase(offset);
        }
        return true;
    }

    const bool exclusive = call.kind == HeldRanges::Kind::Exclusive;
    // Free bytes first: they are given back without loss when a later step is refused.
    std::vector<Range> taken;
    auto giveBack = [&] {
        for (const Range& r : taken) {
            system_.unlock(r.offset, r.length);
            segments_.erase(r.offset);
        }
    };
    for (const Range& gap : gaps) {
        if (!system_.lock(gap.offset, gap.length, exclusive)) {
            giveBack();
            return false;
        }
        segments_[gap.offset] = {gap.length, exclusive};
        taken.push_back(gap);
    }
    std::vector<std::uint64_t> changed;
    for (const std::uint64_t offset : inside) {
        // Segments already of the wanted kind need no call.
        if (segments_.at(offset).exclusive == exclusive)
            continue;
        if (!retake(offset, exclusive)) {
            // Only an upgrade is refused: the ones made step down again. A step-down refused in
            // turn leaves those bytes exclusive, which holds more, not less.
            for (const std::uint64_t made : changed)
                retake(made, false);
            giveBack();
            return false;
        }
        changed.push_back(offset);
    }
    return true;
}

}  // namespace xbase
