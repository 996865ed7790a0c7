/*
 * Converts page 0 and tag header pages between bytes and the FileHeader and TagHeader structures.
 * Parsing checks the fields it reads and throws CorruptionError with the offending byte's
 * position. Serializing starts from a zeroed page, so unused directory slots and expression tails
 * read as zero. Integers are little-endian, and page references are byte offsets, or page numbers
 * times kPageSize when the file carries the large signature. Names and expressions are NUL-ended
 * text in fixed fields.
 */
#include "xbase/index/nsx/nsx_header.h"

#include <algorithm>
#include <cstring>

#include "xbase/error.h"
#include "xbase/index/nsx/nsx_page.h"

namespace xbase::nsx {

namespace {

// Directory entry i starts at byte 14 + 16i, with a 12-byte name followed by a 4-byte page
// reference, so entry 2 starts at byte 46.
constexpr std::size_t kDirectoryAt = 14;
constexpr std::size_t kDirectoryEntry = 16;
// In a tag header the key expression starts at byte 14 and the FOR expression 256 bytes later, at
// byte 270.
constexpr std::size_t kKeyExprAt = 14;
constexpr std::size_t kForExprAt = 270;

// Reads `width` bytes low byte first: bytes 0x34 0x12 give 0x1234.
std::uint32_t getLe(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

void setLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Text up to the first NUL within `max` bytes.
std::string cString(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t max) {
    // With no NUL in the first `max` bytes, all of them become the text.
    const auto begin = b.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(max), 0);
    return std::string(begin, end);
}

// address and stored are inverses: in the page-number variant a stored 3 means byte 3 * kPageSize,
// and dividing that offset by kPageSize gives 3 back.
PageId address(bool pageNumbers, std::uint32_t stored) {
    return pageNumbers ? static_cast<PageId>(stored) * kPageSize : stored;
}

std::uint32_t stored(bool pageNumbers, PageId page) {
    return static_cast<std::uint32_t>(pageNumbers ? page / kPageSize : page);
}

}  // namespace

FileHeader FileHeader::parse(const std::string& path, const std::vector<std::uint8_t>& b) {
    FileHeader h;
    // Either signature is accepted, and the large one selects page-number references for the whole
    // header.
    if (b[0] != kSignature && b[0] != kLargeSignature)
        throw CorruptionError(path, 0, "not an NSX index (bad signature)");
    if (b[1] != 0)
        throw CorruptionError(path, 1, "NSX index flags are not zero");
    h.pageNumbers = b[0] == kLargeSignature;
    const std::size_t count = getLe(b, 2, 2);
    if (count > kMaxTags)
        throw CorruptionError(path, 2, "NSX index holds more than 50 tags");
    h.version = static_cast<std::uint16_t>(getLe(b, 4, 2));
    const std::uint32_t free = getLe(b, 6, 4);
    // A free link of 0 or kNoFreePage means an empty chain.
    h.freePage = free == 0 || free == kNoFreePage ? kNoPage : address(h.pageNumbers, free);
    h.fileSize = address(h.pageNumbers, getLe(b, 10, 4));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kDirectoryAt + i * kDirectoryEntry;
        DirectoryEntry e{cString(b, at, 12), address(h.pageNumbers, getLe(b, at + 12, 4))};
        // A directory entry needs a name whose first byte is above a space and a header page that
        // is nonzero and page-aligned.
        if (b[at] <= 0x20 || e.header == 0 || e.header % kPageSize != 0)
            throw CorruptionError(path, at, "bad entry in the NSX tag directory");
        h.tags.push_back(std::move(e));
    }
    return h;
}

std::vector<std::uint8_t> FileHeader::serialize() const {
    std::vector<std::uint8_t> b(kPageSize, 0);
    b[0] = pageNumbers ? kLargeSignature : kSignature;
    setLe(b, 2, static_cast<std::uint32_t>(tags.size()), 2);
    setLe(b, 4, version, 2);
    // An empty chain is written as kNoFreePage, and names are cut to kMaxTagName bytes.
    setLe(b, 6, freePage == kNoPage ? kNoFreePage : stored(pageNumbers, freePage), 4);
    setLe(b, 10, stored(pageNumbers, fileSize), 4);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::size_t at = kDirectoryAt + i * kDirectoryEntry;
        std::memcpy(&b[at], tags[i].name.data(), std::min(tags[i].name.size(), kMaxTagName));
        setLe(b, at + 12, stored(pageNumbers, tags[i].header), 4);
    }
    return b;
}

// Every code other than character, date and logical, kTypeLong and kTypeDouble included, reads as
// 'N'.
char TagHeader::typeLetter() const {
    switch (keyType) {
        case kTypeCharacter:
            return 'C';
        case kTypeDate:
            return 'D';
        case kTypeLogical:
            return 'L';
        default:
            return 'N';
    }
}

// Any letter other than C, D or L maps to kTypeDouble, so a tag parsed with kTypeLong is written
// back with the double code.
std::uint16_t TagHeader::typeCode(char letter) {
    switch (letter) {
        case 'C':
            return kTypeCharacter;
        case 'D':
            return kTypeDate;
        case 'L':
            return kTypeLogical;
        default:
            return kTypeDouble;
    }
}

// Besides a valid signature, the root must be a nonzero page-aligned reference and the key type
// one of five known codes. Fixed-size types need their fixed length, 1 for logical and 8 for the
// rest, while character keys allow 1 to 250. Both flags must be 0 or 1 and the key expression must
// start with a printable byte; a FOR expression is read only when its first byte is printable.
TagHeader TagHeader::parse(const std::string& path, PageId at, bool pageNumbers,
                           const std::vector<std::uint8_t>& b) {
    const auto fail = [&](std::size_t offset, const std::string& what) {
        throw CorruptionError(path, at + offset, what);
    };
    TagHeader h;
    if (b[0] != kSignature && b[0] != kLargeSignature)
        fail(0, "NSX tag header has a bad signature");
    h.flags = b[1];
    h.root = address(pageNumbers, getLe(b, 2, 4));
    h.keyType = static_cast<std::uint16_t>(getLe(b, 6, 2));
    h.keyLength = static_cast<int>(getLe(b, 8, 2));
    const std::uint32_t unique = getLe(b, 10, 2);
    const std::uint32_t descend = getLe(b, 12, 2);
    if (h.root == 0 || h.root % kPageSize != 0)
        fail(2, "NSX tag root is not a page");
    const bool known = h.keyType == kTypeCharacter || h.keyType == kTypeDouble ||
                       h.keyType == kTypeLong || h.keyType == kTypeDate ||
                       h.keyType == kTypeLogical;
    if (!known)
        fail(6, "NSX tag key type is unknown");
    const int fixed = h.keyType == kTypeCharacter ? 0 : h.keyType == kTypeLogical ? 1 : 8;
    if (h.keyLength < 1 || h.keyLength > 250 || (fixed != 0 && h.keyLength != fixed))
        fail(8, "NSX tag key length does not fit its type");
    if (unique > 1 || descend > 1)
        fail(10, "NSX tag unique or descending flag is not 0 or 1");
    h.unique = unique == 1;
    h.descending = descend == 1;
    if (b[kKeyExprAt] < 0x20)
        fail(kKeyExprAt, "NSX tag has no key expression");
    h.keyExpression = cString(b, kKeyExprAt, kMaxExpression);
    if (b[kForExprAt] >= 0x20)
        h.forExpression = cString(b, kForExprAt, kMaxExpression);
    return h;
}

std::vector<std::uint8_t> TagHeader::serialize(bool pageNumbers) const {
    std::vector<std::uint8_t> b(kPageSize, 0);
    // The first byte is always kSignature, while the root reference is still encoded in the
    // variant given by pageNumbers.
    b[0] = kSignature;
    b[1] = flags;
    setLe(b, 2, stored(pageNumbers, root), 4);
    setLe(b, 6, keyType, 2);
    setLe(b, 8, static_cast<std::uint32_t>(keyLength), 2);
    setLe(b, 10, unique ? 1 : 0, 2);
    setLe(b, 12, descending ? 1 : 0, 2);
    std::memcpy(&b[kKeyExprAt], keyExpression.data(),
                std::min(keyExpression.size(), kMaxExpression));
    std::memcpy(&b[kForExprAt], forExpression.data(),
                std::min(forExpression.size(), kMaxExpression));
    return b;
}

}  // namespace xbase::nsx
