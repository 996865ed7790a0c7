#include "xbase/journal/crc32.h"

#include <zlib.h>

namespace xbase {

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
    // zlib's routine takes the length as uInt: feed it in pieces that fit.
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    uLong value = crc;
    while (left > 0) {
        const auto n = static_cast<uInt>(left < (1u << 30) ? left : (1u << 30));
        value = ::crc32(value, data, n);
        data += n;
        left -= n;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace xbase
