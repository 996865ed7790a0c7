/*
 * Turns paths into the absolute "\\?\" form the wide file calls accept beyond MAX_PATH, and turns
 * error codes into UTF-8 messages.
 */
#include "xbase/io/windows/system_path.h"

#include <algorithm>
#include <string_view>

#include "xbase/io/windows/wide_text.h"

namespace xbase {

namespace {

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring full(std::max<std::size_t>(path.size() + 1, MAX_PATH), L'\0');
    for (;;) {
        // On success this returns the length without the terminator; when the buffer is short, it
        // returns the size needed including the terminator, and the loop grows to that size and
        // asks again.
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;  // the call that uses it reports what is wrong with it
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

}  // namespace

std::wstring systemPath(const std::filesystem::path& path) {
    std::wstring text = path.wstring();
    if (text.empty())
        return text;
    // Slashes become backslashes so the prefix tests match, because the system leaves a prefixed
    // path unnormalized.
    std::replace(text.begin(), text.end(), L'/', L'\\');
    if (startsWith(text, L"\\\\?\\") || startsWith(text, L"\\\\.\\"))
        return text;
    const std::wstring full = fullPathOf(text);
    // "\\server\share\a" becomes "\\?\UNC\server\share\a"; a drive path such as "C:\a" just gets
    // the prefix, and anything else stays unprefixed.
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
    if (buffer != nullptr)
        ::LocalFree(buffer);
    // Trailing line breaks, spaces and the period are cut; an empty result falls back to the code
    // number.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "system error " + std::to_string(code);
    return utf8FromWide(text);
}

}  // namespace xbase
