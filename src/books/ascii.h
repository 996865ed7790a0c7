#pragma once
// Table codes and field names are ASCII; these helpers compare and fold them.

#include <cctype>
#include <string>
#include <string_view>

namespace kvo::books {

inline std::string upperAscii(std::string_view text) {
    std::string s(text);
    for (char& ch : s) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

}  // namespace kvo::books
