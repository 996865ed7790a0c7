#pragma once
// The 512-byte header of a full-text index file (formats/hsx.md, section 2.1).

#include <array>
#include <cstdint>
#include <string>

#include "xbase/fts/signature.h"

namespace xbase::fts {

inline constexpr std::uint32_t kHeaderSize = 512;

struct HsxHeader {
    std::uint32_t recordCount = 0;  // as stored; the file length is what counts
    std::uint32_t entrySize = 32;   // 16, 32 or 64
    bool ignoreCase = true;
    int filterType = 1;
    bool hashLetters = true;

    // Parses and validates the first 512 bytes. Throws CorruptionError naming `file` and the
    // offending offset when a field is outside what any writer produces.
    static HsxHeader parse(const std::array<std::uint8_t, kHeaderSize>& bytes,
                           const std::string& file);
    // The 20 bytes of fields (offsets 0..19); bytes 20..511 are left to the caller.
    std::array<std::uint8_t, 20> fieldBytes() const;

    SignatureRules rules(const UpperTable& upper) const;
};

// Header of a new file. keySize 1, 2, 3 give 16, 32, 64-byte entries (other values 32);
// filterSet outside 1..3 becomes 1; the letter hash is on only for case-folded 32-byte entries
// without filter 3, as the writers of these files decide it.
HsxHeader newHeader(int keySize, bool ignoreCase, int filterSet);

}  // namespace xbase::fts
