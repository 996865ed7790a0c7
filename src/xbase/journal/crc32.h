#pragma once
// CRC-32 (the ZIP polynomial, computed by zlib) over bytes, to tell a whole journal record from
// a torn one.

#include <cstdint>
#include <string_view>

namespace xbase {

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace xbase
