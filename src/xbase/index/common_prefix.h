#pragma once
// How many leading bytes two keys share: both index formats store a leaf key after the bytes it
// shares with the key before it, and work this out for every entry of every page they write.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace xbase {

// The length of the common prefix of `a` and `b` (n bytes each), compared a word at a time.
inline std::size_t commonPrefix(const char* a, const char* b, std::size_t n) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

}  // namespace xbase
