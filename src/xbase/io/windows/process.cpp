/*
 * Answers the process questions on Windows through the wide-character calls, converting between
 * UTF-8 and UTF-16; the readers grow their buffer until the answer fits.
 */
#include "xbase/io/process.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "xbase/io/windows/wide_text.h"

namespace xbase::process {

long long id() {
    return static_cast<long long>(::GetCurrentProcessId());
}

std::optional<std::string> environmentVariable(std::string_view name) {
    const std::wstring key = wideFromUtf8(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(key.c_str(), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()));
        // A return of 0 means either a missing variable or an empty one; the error code, cleared
        // before the call, tells them apart.
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string();
        }
        // A buffer that is too small gets back the size needed including the terminator: a
        // 300-character value returns 301 into 256 slots, then fits after the resize.
        if (n < buffer.size())
            return utf8FromWide(std::wstring_view(buffer.data(), n));
        buffer.resize(n);
    }
}

void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
    const std::wstring key = wideFromUtf8(name);
    // Both the system's block (children, GetEnvironmentVariableW) and the C runtime's copy
    // (getenv), so every reader in this process sees the same value.
    const std::wstring text = value ? wideFromUtf8(*value) : std::wstring();
    // A nullptr value removes the variable from the system block; only a failed set throws.
    if (!::SetEnvironmentVariableW(key.c_str(), value ? text.c_str() : nullptr) && value)
        throw std::runtime_error("cannot set the environment variable " + std::string(name));
    // _wputenv with nothing after the equals sign removes the name from the C runtime copy.
    const std::wstring assignment = key + L"=" + text;
    ::_wputenv(assignment.c_str());
}

std::filesystem::path programFile() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), n));
        // A full buffer means the name was cut short, so the buffer doubles, from 260 to 520 and
        // on.
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace xbase::process
