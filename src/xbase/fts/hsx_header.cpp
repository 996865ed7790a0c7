/*
 * Reads and writes the 20 field bytes at the start of a full-text index header as little-endian
 * integers and turns them into hashing rules. parse decodes offsets 0..19 and rejects an entry
 * size, size log2, case flag or filter type outside the accepted values. fieldBytes writes the
 * same fields back and derives the log2 from entrySize. newHeader picks the values for a new file
 * from its creation options.
 */
#include "xbase/fts/hsx_header.h"

#include "xbase/error.h"

namespace xbase::fts {

namespace {

std::uint32_t get32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before shifting, because a byte of 0x80 or more shifted
    // left by 24 as an int would not fit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

HsxHeader HsxHeader::parse(const std::array<std::uint8_t, kHeaderSize>& bytes,
                           const std::string& file) {
    HsxHeader h;
    h.recordCount = get32(&bytes[0]);
    h.entrySize = get32(&bytes[4]);
    // Offset 8 holds log2 of the entry size; it is only checked against entrySize and is not kept
    // in the header.
    const std::uint32_t sizeBits = get32(&bytes[8]);
    const std::uint16_t ignoreCase = get16(&bytes[12]);
    h.filterType = get16(&bytes[14]);
    h.hashLetters = get32(&bytes[16]) != 0;
    if (h.entrySize != 16 && h.entrySize != 32 && h.entrySize != 64)
        throw CorruptionError(file, 4, "full-text index entry size is not 16, 32 or 64");
    // The sizeBits > 6 test comes first so that 1u is never shifted by 32 or more; for example,
    // entrySize 32 needs sizeBits 5, because 1 << 5 = 32.
    if (sizeBits > 6 || (1u << sizeBits) != h.entrySize)
        throw CorruptionError(file, 8, "full-text index entry size and its log2 disagree");
    if (ignoreCase > 1)
        throw CorruptionError(file, 12, "full-text index case flag is not 0 or 1");
    if (h.filterType < 1 || h.filterType > 3)
        throw CorruptionError(file, 14, "full-text index filter type is not 1, 2 or 3");
    h.ignoreCase = ignoreCase == 1;
    return h;
}

std::array<std::uint8_t, 20> HsxHeader::fieldBytes() const {
    std::array<std::uint8_t, 20> b{};
    put32(&b[0], recordCount);
    put32(&b[4], entrySize);
    // Derived rather than stored: 16 gives 4, 32 gives 5, and any other size writes 6.
    put32(&b[8], entrySize == 16 ? 4 : entrySize == 32 ? 5 : 6);
    put16(&b[12], ignoreCase ? 1 : 0);
    put16(&b[14], static_cast<std::uint16_t>(filterType));
    put32(&b[16], hashLetters ? 1 : 0);
    return b;
}

SignatureRules HsxHeader::rules(const UpperTable& upper) const {
    SignatureRules r;
    r.entrySize = static_cast<int>(entrySize);
    r.ignoreCase = ignoreCase;
    r.filterType = filterType;
    r.hashLetters = hashLetters;
    r.upper = upper;
    return r;
}

HsxHeader newHeader(int keySize, bool ignoreCase, int filterSet) {
    HsxHeader h;
    // The entry size is 8 shifted left by keySize, so 1 gives 16, 2 gives 32 and 3 gives 64.
    h.entrySize = keySize >= 1 && keySize <= 3 ? 8u << keySize : 32u;
    h.ignoreCase = ignoreCase;
    h.filterType = filterSet >= 1 && filterSet <= 3 ? filterSet : 1;
    // For example, ignoreCase with keySize 2 and filter 1 turns the letter hash on, while keySize
    // 3 or filter 3 turns it off.
    h.hashLetters = ignoreCase && h.entrySize == 32 && h.filterType != 3;
    return h;
}

}  // namespace xbase::fts
