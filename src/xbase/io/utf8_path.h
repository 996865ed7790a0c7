#pragma once
// Paths from and to the program's text. Inside the program all text is UTF-8; a path made from
// text must say so, because a narrow string becomes a path in the system's narrow encoding,
// which on Windows is not UTF-8 for the standard library's conversion. Every path made from
// text that may hold letters beyond ASCII (folder and file names of the books, data areas,
// command-line arguments, settings) goes through pathFromUtf8; utf8Of gives the path's text.

#include <filesystem>
#include <string>
#include <string_view>

namespace xbase {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace xbase
