#pragma once
// Little- and big-endian integers inside byte buffers. DBF, SMT and index headers are
// little-endian; FPT headers and memo block headers are big-endian.

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase::bytes {

inline std::uint32_t getLe(std::string_view b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
inline std::uint32_t getBe(std::string_view b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
inline void putLe(std::string& b, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void putBe(std::string& b, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<char>((v >> (8 * (width - 1 - i))) & 0xFF);
}

}  // namespace xbase::bytes
