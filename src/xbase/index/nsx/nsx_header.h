#pragma once
// Page 0 (the tag directory) and the tag header pages of an NSX file (formats/nsx.md, sections
// 2 and 3).

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/index/page_codec.h"

namespace xbase::nsx {

inline constexpr std::uint8_t kSignature = 0x69;       // 'i': addresses are byte offsets
inline constexpr std::uint8_t kLargeSignature = 0x49;  // 'I': addresses are page numbers
inline constexpr std::size_t kMaxTags = 50;
inline constexpr std::size_t kMaxTagName = 11;
inline constexpr std::size_t kMaxExpression = 256;
inline constexpr std::uint32_t kNoFreePage = 0xFFFFFFFF;
// Page 0 from the signature to the file size: the bytes every write changes.
inline constexpr std::size_t kCountersSize = 14;

// Key types, as stored.
inline constexpr std::uint16_t kTypeLong = 0x0002;
inline constexpr std::uint16_t kTypeDouble = 0x0008;
inline constexpr std::uint16_t kTypeDate = 0x0020;
inline constexpr std::uint16_t kTypeTimestamp = 0x0040;
inline constexpr std::uint16_t kTypeLogical = 0x0080;
inline constexpr std::uint16_t kTypeCharacter = 0x0400;

struct DirectoryEntry {
    std::string name;  // upper case as stored
    PageId header = 0;
};

struct FileHeader {
    bool pageNumbers = false;  // the large-file variant
    std::uint16_t version = 0;
    PageId freePage = kNoPage;  // kNoPage when the chain is empty
    PageId fileSize = 0;        // bytes
    std::vector<DirectoryEntry> tags;

    // REQUIRES: bytes.size() == 1024. Throws CorruptionError naming `path` and the offset.
    static FileHeader parse(const std::string& path, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> serialize() const;  // 1024 bytes, always the 'i' variant's layout
};

struct TagHeader {
    std::uint8_t flags = 0;
    PageId root = 0;
    std::uint16_t keyType = kTypeCharacter;
    int keyLength = 0;
    bool unique = false;
    bool descending = false;
    std::string keyExpression;
    std::string forExpression;

    // 'C', 'N', 'D' or 'L' (timestamps are refused when parsing).
    char typeLetter() const;
    static std::uint16_t typeCode(char letter);

    // REQUIRES: bytes.size() == 1024. Throws CorruptionError for a header that is not a tag's.
    static TagHeader parse(const std::string& path, PageId at, bool pageNumbers,
                           const std::vector<std::uint8_t>& bytes);
    // REQUIRES: expressions at most 256 bytes each.
    std::vector<std::uint8_t> serialize(bool pageNumbers) const;
};

}  // namespace xbase::nsx
