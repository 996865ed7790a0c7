/*
 * Converts between UTF-8 and UTF-16 in two passes: a call with no output buffer returns the needed
 * count, then a second call fills a string of exactly that size.
 */
#include "xbase/io/windows/wide_text.h"

#include <windows.h>

namespace xbase {

std::wstring wideFromUtf8(std::string_view text) {
    // Empty text returns at once, since the conversion calls reject a zero length.
    if (text.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string utf8FromWide(std::wstring_view text) {
    if (text.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

}  // namespace xbase
