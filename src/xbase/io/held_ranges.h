#pragma once
// The byte-range locks one open file holds, as its callers took them, and the lock calls that
// keep the operating system's view equal to them.
//
// The operating system keeps one state per byte (unlocked, shared, exclusive) and merges
// ranges: through one open file, taking a range that overlaps a held one changes the held
// one's bytes (a shared lock over exclusive bytes steps them down), and releasing one of two
// overlapping ranges frees the bytes of the other. HeldRanges counts every range taken and
// answers which calls give each byte the strongest lock any still-held range asks for.
// Not thread-safe; owned by its file.

#include <cstdint>
#include <vector>

namespace xbase {

class HeldRanges {
  public:
    enum class Kind { Shared, Exclusive, Unlock };
    struct Call {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        Kind kind = Kind::Unlock;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // The calls that take [offset, offset + length) on top of what is held. An exclusive range
    // is one call (the system takes it whole or not at all); a shared one leaves bytes that are
    // already held alone, so it may need several calls, each over bytes held by nothing (a
    // caller that fails half-way unlocks the calls it made).
    std::vector<Call> lockCalls(std::uint64_t offset, std::uint64_t length, bool exclusive) const;
    // Records a range whose lock calls succeeded.
    void add(std::uint64_t offset, std::uint64_t length, bool exclusive);
    // Forgets one holding of exactly this range (the one taken last) and returns the calls
    // that bring its bytes to what the remaining holdings need: unlocked, or shared where only
    // shared holdings remain. A range never taken unlocks only bytes nothing holds.
    std::vector<Call> unlockCalls(std::uint64_t offset, std::uint64_t length);

  private:
    struct Held {
        std::uint64_t offset;
        std::uint64_t length;
        bool exclusive;
    };
    // [offset, offset + length) cut where the held ranges begin or end, each piece with the
    // strongest lock a held range asks for there (Unlock: none).
    std::vector<Call> pieces(std::uint64_t offset, std::uint64_t length) const;

    std::vector<Held> held_;
};

}  // namespace xbase
