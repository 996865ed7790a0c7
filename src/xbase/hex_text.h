#pragma once
// Bytes as upper-case hexadecimal text, two digits a byte: how keys and raw bytes are shown in
// the tool's output and in test messages.

#include <string>
#include <string_view>

namespace xbase {

inline std::string hexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace xbase
