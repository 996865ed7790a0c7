/*
 * Answers lock questions by cutting the asked range at every boundary of a held range inside it
 * and giving each piece the strongest lock covering it. lockCalls and unlockCalls only filter
 * those pieces. held_ lists holdings in the order taken, duplicates kept.
 */
#include "xbase/io/held_ranges.h"

#include <algorithm>

namespace xbase {

std::vector<HeldRanges::Call> HeldRanges::pieces(std::uint64_t offset, std::uint64_t length) const {
    const std::uint64_t end = offset + length;
    std::vector<std::uint64_t> cuts{offset, end};
    for (const Held& h : held_) {
        for (const std::uint64_t at : {h.offset, h.offset + h.length}) {
            if (at > offset && at < end)
                cuts.push_back(at);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Call> out;
    // Held [10,20) shared and [15,25) exclusive, asked [0,30): cuts 0,10,15,20,25,30 give [0,10)
    // Unlock, [10,15) Shared, [15,25) Exclusive (two pieces merged), [25,30) Unlock.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        Kind kind = Kind::Unlock;
        for (const Held& h : held_) {
            // Testing the piece's start is enough: no held boundary lies strictly inside a piece.
            if (h.offset <= cuts[i] && cuts[i] < h.offset + h.length) {
                if (h.exclusive) {
                    kind = Kind::Exclusive;
                    break;
                }
                kind = Kind::Shared;
            }
        }
        if (!out.empty() && out.back().kind == kind)
            out.back().length += cuts[i + 1] - cuts[i];
        else
            out.push_back({cuts[i], cuts[i + 1] - cuts[i], kind});
    }
    return out;
}

std::vector<HeldRanges::Call> HeldRanges::lockCalls(std::uint64_t offset, std::uint64_t length,
                                                    bool exclusive) const {
    if (exclusive)
        return {{offset, length, Kind::Exclusive}};
    std::vector<Call> out;
    for (Call piece : pieces(offset, length)) {
        if (piece.kind == Kind::Unlock) {
            piece.kind = Kind::Shared;
            out.push_back(piece);
        }
    }
    return out;
}

void HeldRanges::add(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    held_.push_back({offset, length, exclusive});
}

std::vector<HeldRanges::Call> HeldRanges::unlockCalls(std::uint64_t offset, std::uint64_t length) {
    // Searched from the back so that, of duplicate holdings, the latest one goes.
    const auto it = std::find_if(held_.rbegin(), held_.rend(), [&](const Held& h) {
        return h.offset == offset && h.length == length;
    });
    if (it != held_.rend())
        held_.erase(std::next(it).base());
    std::vector<Call> out;
    for (const Call& piece : pieces(offset, length)) {
        // Exclusive bytes stay as they are; Shared pieces are taken shared, stepping down bytes
        // only this range made exclusive, and Unlock pieces are freed.
        if (piece.kind != Kind::Exclusive)
            out.push_back(piece);
    }
    return out;
}

}  // namespace xbase
