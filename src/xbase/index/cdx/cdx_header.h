#pragma once
// The 1024-byte tag header of a CDX file: the same layout serves the tag directory (at offset 0,
// where bytes 4..11 also hold the free-list head and the change counter) and every tag.

#include <cstdint>
#include <string>
#include <vector>

namespace xbase {

inline constexpr std::size_t kCdxHeaderSize = 1024;

// Option bits (byte 14).
inline constexpr std::uint8_t kCdxUnique = 0x01;
inline constexpr std::uint8_t kCdxForClause = 0x08;
inline constexpr std::uint8_t kCdxCompact = 0x20;
inline constexpr std::uint8_t kCdxCompound = 0x40;
inline constexpr std::uint8_t kCdxStructure = 0x80;
// Bits that writers use for different things (NULL-prefixed keys, candidate, custom tags).
inline constexpr std::uint8_t kCdxNotUnderstood = 0x02 | 0x04;

struct CdxTagHeader {
    std::uint32_t root = 0;
    std::uint32_t freeList = 0;       // directory header only
    std::uint32_t changeCounter = 0;  // directory header only
    int keyLength = 0;
    std::uint8_t options = kCdxCompact | kCdxCompound;
    bool descending = false;
    std::string keyExpression;
    std::string forExpression;

    bool unique() const { return (options & kCdxUnique) != 0; }

    // Parses the header at `offset` of `path`. REQUIRES: bytes.size() == kCdxHeaderSize.
    // Throws CorruptionError for a key length outside 1..240 or a root that is not a page.
    static CdxTagHeader parse(const std::string& path, std::uint64_t offset,
                              const std::vector<std::uint8_t>& bytes);
    // REQUIRES: the expressions together fit into the 512-byte pool with their terminators.
    std::vector<std::uint8_t> serialize() const;
};

}  // namespace xbase
