#pragma once
// The byte-range locks of one open file on a system that keeps every lock call apart instead of
// one state per byte, as Windows does: a lock is released only with exactly the offset and
// length it was taken with, an exclusive lock may not overlap any other lock of the same
// handle, and a shared one may overlap only shared ones.
//
// The engine asks more of a file's locks (file.h): ranges of one file never conflict with each
// other, and each stays held, as strong as it was taken, until it is released itself.
// LockSegments gives that on such a system. HeldRanges tells which state (unlocked, shared,
// exclusive) each byte needs; the system locks are kept as disjoint segments, each one lock
// call, and brought to that state: a segment reaching beyond the bytes to change is split,
// exclusive bytes step down to shared and shared bytes go up to exclusive. Such a system can do
// none of these in place: each is a release followed by new locks, and in between another program
// may take the bytes. A split or a step-down that loses its bytes that way throws; an upgrade that
// is refused puts the shared lock back. Not thread-safe; owned by its file, whose System it calls.

#include <cstdint>
#include <map>
#include <string>

#include "xbase/io/held_ranges.h"

namespace xbase {

class LockSegments {
  public:
    // The system's lock calls on one open file.
    class System {
      public:
        virtual ~System() = default;
        // Never waits: false when another holder conflicts; throws any other failure.
        virtual bool lock(std::uint64_t offset, std::uint64_t length, bool exclusive) = 0;
        // Releases exactly a range taken by lock().
        virtual void unlock(std::uint64_t offset, std::uint64_t length) = 0;
    };

    // `path` names the file in errors.
    LockSegments(System& system, std::string path);

    // File::tryLock and File::unlock on this file. tryLock returns false, with nothing
    // changed, when another holder conflicts. Both throw xbase::Error when a system call fails
    // or bytes are lost.
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
    void unlock(std::uint64_t offset, std::uint64_t length);

    // The system locks held, for tests: offset, length and whether exclusive, by offset.
    struct Segment {
        std::uint64_t length = 0;
        bool exclusive = false;
    };
    const std::map<std::uint64_t, Segment>& segments() const { return segments_; }

  private:
    // Brings [offset, offset + length) to `call.kind`. For Shared and Exclusive: false when
    // another holder conflicts, with the bytes' locks as they were (a split aside, which keeps
    // every byte's lock).
    bool apply(const HeldRanges::Call& call);

    struct Range {
        std::uint64_t offset;
        std::uint64_t length;
    };
    // Makes `at` a segment boundary: the segment around it, if any, is released and taken again
    // as two.
    void splitAt(std::uint64_t at);
    // Releases the segment at `offset` and takes its bytes again with `exclusive`. False when
    // refused, the segment then taken back as it was.
    bool retake(std::uint64_t offset, bool exclusive);
    void lost(std::uint64_t offset, std::uint64_t length) const;

    System& system_;
    std::string path_;
    HeldRanges held_;
    std::map<std::uint64_t, Segment> segments_;
};

}  // namespace xbase
