#pragma once
// Bytes for the engine's tests: a reference file under tests/data/xbase/, and bytes as
// hexadecimal text for readable comparisons.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace xbase::test_bytes {

// The file's bytes; "" when the file is missing.
inline std::string fixture(const std::string& relative) {
    std::ifstream in(std::string(KVO_TEST_DATA_DIR) + "/xbase/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace xbase::test_bytes
