/*
 * Computes the byte ranges each table scheme locks for the header, for one record and for the
 * whole table, and merges overlapping ranges into disjoint ones. Every lock is one byte except the
 * table ranges.
 */
#include "xbase/lock/lock_scheme.h"

#include <algorithm>

namespace xbase {

namespace {
constexpr std::uint64_t kFoxStructuralBase = 0x7FFFFFFE;
constexpr std::uint64_t kFoxPlainBase = 0x40000000;
constexpr std::uint64_t kClipperBase = 1'000'000'000;
}  // namespace

LockRange headerLockRange(TableScheme scheme, const TableGeometry&) {
    switch (scheme) {
        case TableScheme::FoxStructural:
            return {kFoxStructuralBase, 1};
        case TableScheme::FoxPlain:
            return {kFoxPlainBase, 1};
        case TableScheme::Clipper:
            break;
    }
    return {kClipperBase, 1};
}

LockRange recordLockRange(TableScheme scheme, const TableGeometry& table, std::uint32_t recno) {
    switch (scheme) {
        case TableScheme::FoxStructural:
            // The header is "record 0"; records count down from the byte below it.
            return {kFoxStructuralBase - recno, 1};
        case TableScheme::FoxPlain:
            // With headerLength 264, recordLength 100 and recno 3: 0x40000000 + 264 + 200. The
            // 64-bit product keeps large records from wrapping in 32 bits. The precondition recno
            // >= 1 keeps recno - 1 from wrapping.
            return {kFoxPlainBase + table.headerLength +
                        std::uint64_t{recno - 1} * std::uint64_t{table.recordLength},
                    1};
        case TableScheme::Clipper:
            break;
    }
    // Record 5 locks byte 1 000 000 005.
    return {kClipperBase + recno, 1};
}

LockRange fileLockRange(TableScheme scheme) {
    switch (scheme) {
        case TableScheme::FoxStructural:
            // Ends just below 0x7FFFFFFE, so the header byte is left out. The FoxPlain range below
            // also ends there and starts lower, so it contains this one.
            return {0x77FFFFFF, 0x07FFFFFF};
        case TableScheme::FoxPlain:
            return {0x40000001, 0x3FFFFFFD};
        case TableScheme::Clipper:
            break;
    }
    // Starts one past the Clipper header byte and spans the offsets of records 1 to 1 000 000 000.
    return {kClipperBase + 1, 1'000'000'000};
}

std::vector<LockRange> mergeRanges(std::vector<LockRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const LockRange& a, const LockRange& b) { return a.offset < b.offset; });
    std::vector<LockRange> merged;
    for (const LockRange& r : ranges) {
        // Touching ranges merge too: {10,5} and {15,3} become {10,8}.
        if (!merged.empty() && r.offset <= merged.back().end()) {
            LockRange& last = merged.back();
            // max keeps a contained range from shrinking the result: {10,10} then {12,2} stays
            // {10,10}.
            last.length = std::max(last.end(), r.end()) - last.offset;
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

}  // namespace xbase
