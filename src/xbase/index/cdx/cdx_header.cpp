/*
 * Converts between the 1024-byte CDX tag header and CdxTagHeader. parse reads fixed fields from
 * the first 512 bytes, all little-endian except the big-endian change counter, and rejects a bad
 * key length or root. It then takes the key and FOR texts out of the expression pool in bytes
 * 512..1023, using the start/length pairs at 504..511. serialize writes the same fields into a
 * zeroed buffer, with the key text always at pool offset 0 and the FOR text straight after it, so
 * the zero fill supplies both terminators.
 */
#include "xbase/index/cdx/cdx_header.h"

#include <algorithm>

#include "xbase/error.h"
#include "xbase/index/cdx/cdx_bytes.h"

namespace xbase {

namespace {

// Both the byte offset where the expression pool begins and its size, since the header is twice
// this long.
constexpr std::size_t kPool = 512;

// The text stored at [start, start + length) of the pool, up to its terminator.
std::string poolText(const std::string& path, std::uint64_t offset,
                     const std::vector<std::uint8_t>& bytes, std::uint32_t start,
                     std::uint32_t length) {
    // A length of 0 or 1 holds at most the terminator, so it reads as an empty expression without
    // a bounds check.
    if (length <= 1) {
        return {};
    }
    // Start and length are offsets within the pool: start 500 with length 20 ends at 520 and is
    // rejected, reported at the pool-pointer field.
    if (start + length > kPool) {
        throw CorruptionError(path, offset + 504, "index expression beyond the tag header");
    }
    const auto* begin = bytes.data() + kPool + start;
    // Text stops at the first zero; with none, all `length` bytes are taken.
    const auto* end = std::find(begin, begin + length, 0);
    return std::string(begin, end);
}

}  // namespace

CdxTagHeader CdxTagHeader::parse(const std::string& path, std::uint64_t offset,
                                 const std::vector<std::uint8_t>& bytes) {
    using cdx::getBe32;
    using cdx::getLe;
    const std::uint8_t* p = bytes.data();
    CdxTagHeader h;
    h.root = getLe(p, 4);
    h.freeList = getLe(p + 4, 4);
    h.changeCounter = getBe32(p + 8);
    h.keyLength = static_cast<int>(getLe(p + 12, 2));
    h.options = p[14];
    h.descending = getLe(p + 502, 2) != 0;
    if (h.keyLength < 1 || h.keyLength > 240) {
        throw CorruptionError(path, offset + 12,
                              "index key length " + std::to_string(h.keyLength) + " not in 1..240");
    }
    if (h.root == 0 || h.root % 512 != 0 || h.root == 0xFFFFFFFF) {
        throw CorruptionError(path, offset, "index root pointer is not a page");
    }
    std::uint32_t forStart = getLe(p + 504, 2);
    const std::uint32_t forLength = getLe(p + 506, 2);
    const std::uint32_t keyStart = getLe(p + 508, 2);
    const std::uint32_t keyLength = getLe(p + 510, 2);
    // Example: a key text "NAME" has pool length 5, so the FOR text is read from pool offset 5,
    // which is where serialize puts it.
    if (forStart == 0 && keyStart == 0 && forLength > 1 && keyLength > 1) {
        forStart = keyLength;  // written by engines that leave the FOR start unset
    }
    h.keyExpression = poolText(path, offset, bytes, keyStart, keyLength);
    h.forExpression = poolText(path, offset, bytes, forStart, forLength);
    return h;
}

std::vector<std::uint8_t> CdxTagHeader::serialize() const {
    using cdx::putBe32;
    using cdx::putLe;
    std::vector<std::uint8_t> bytes(kCdxHeaderSize, 0);
    std::uint8_t* p = bytes.data();
    putLe(p, root, 4);
    putLe(p + 4, freeList, 4);
    putBe32(p + 8, changeCounter);
    putLe(p + 12, static_cast<std::uint64_t>(keyLength), 2);
    p[14] = options;
    p[15] = 1;
    putLe(p + 502, descending ? 1 : 0, 2);
    // Pool lengths count the terminator, so "UPPER(NAME)" gives 12, which is also the FOR text's
    // start.
    const auto keyTextLength = keyExpression.size() + 1;
    putLe(p + 504, keyTextLength, 2);
    putLe(p + 506, forExpression.size() + 1, 2);
    putLe(p + 508, 0, 2);
    putLe(p + 510, keyTextLength, 2);
    std::copy(keyExpression.begin(), keyExpression.end(), p + kPool);
    std::copy(forExpression.begin(), forExpression.end(), p + kPool + keyTextLength);
    return bytes;
}

}  // namespace xbase
