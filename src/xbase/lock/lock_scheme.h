#pragma once
// Byte offsets of the locks that xBase programs place on tables, memo files and index files.
// Locks sit on "virtual" bytes far beyond the data, so a locked record stays readable; two
// programs see each other's locks only when they lock the same offsets, which is why every
// scheme the suite might use is spelled out here.

#include <cstdint>
#include <vector>

namespace xbase {

// One byte range of one lock call. Released with exactly the same offset and length.
struct LockRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 1;

    std::uint64_t end() const { return offset + length; }
    bool covers(const LockRange& other) const {
        return offset <= other.offset && other.end() <= end();
    }
    bool overlaps(const LockRange& other) const {
        return offset < other.end() && other.offset < end();
    }
    friend bool operator==(const LockRange&, const LockRange&) = default;
};

// The offset sets of table (DBF) locking.
enum class TableScheme {
    // FoxPro family, table with a structural CDX: header 0x7FFFFFFE, records counting down.
    FoxStructural,
    // FoxPro family, table without one: 0x40000000 plus the record's own file offset.
    FoxPlain,
    // Clipper: 1 000 000 000 plus the record number.
    Clipper,
};

// Header length and record length of the table, from its header.
struct TableGeometry {
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
};

// The highest record number any scheme can express without its ranges running into another's.
inline constexpr std::uint32_t kMaxLockableRecord = 1'000'000'000;

// The header (append) lock of the scheme: 1 byte.
LockRange headerLockRange(TableScheme scheme, const TableGeometry& table);
// The lock of record `recno`: 1 byte. REQUIRES: 1 <= recno <= kMaxLockableRecord.
LockRange recordLockRange(TableScheme scheme, const TableGeometry& table, std::uint32_t recno);
// The whole-table lock (FLOCK) of the scheme.
LockRange fileLockRange(TableScheme scheme);

// The smallest set of disjoint ranges that covers every byte of `ranges` (sorted by offset).
// Used when several schemes' file locks overlap: one open file must not lock a byte twice.
std::vector<LockRange> mergeRanges(std::vector<LockRange> ranges);

// CDX files: one byte, shared for reading, exclusive for writing.
inline constexpr LockRange kCdxIndexLock{0x7FFFFFFE, 1};
// NSX files: the Clipper byte as well as the FoxPro-family byte.
inline constexpr LockRange kClipperIndexLock{1'000'000'000, 1};
// FPT files: byte 0, exclusive while a memo value is allocated and written.
inline constexpr LockRange kMemoLock{0, 1};

}  // namespace xbase
