#pragma once
// Bytes for the engine's tests: a reference file under tests/data/xbase/, and bytes as
// hexadecimal text for readable comparisons.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "xbase/hex_text.h"

namespace xbase::test_bytes {

// The file's bytes; "" when the file is missing.
inline std::string fixture(const std::string& relative) {
    std::ifstream in(std::string(KVO_TEST_DATA_DIR) + "/xbase/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The short name the engine's tests print bytes with.
inline std::string hex(std::string_view bytes) {
    return hexText(bytes);
}

}  // namespace xbase::test_bytes
