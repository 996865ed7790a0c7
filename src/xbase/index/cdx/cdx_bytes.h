/*
 * Reads and writes the fixed-width integers of index pages: little-endian values of 1 to 4 bytes
 * (putLe writes up to 8 bytes of a 64-bit value), and 4-byte big-endian values.
 */
#pragma once
// Little- and big-endian integers in CDX pages and headers.

#include <cstdint>

namespace xbase::cdx {

// Starts at the highest byte p[n-1] and shifts each lower byte in, so p[0] ends as the least
// significant; with n above 4 the first bytes read are shifted out of the 32-bit result.
inline std::uint32_t getLe(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

inline std::uint32_t getBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

inline void putLe(std::uint8_t* p, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline void putBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

}  // namespace xbase::cdx
