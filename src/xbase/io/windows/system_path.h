#pragma once
// How the Windows file calls are given a path and how their failures are told.
//
// systemPath: the path in the form that lifts the 260-character limit: an absolute path,
// normalized by the system (separators, "." and ".."), with the "\\?\" prefix; a UNC path
// "\\server\share\..." becomes "\\?\UNC\server\share\...". A path already in the "\\?\" or
// "\\.\" form is passed through as it is. Messages never show this form: they name the path as
// the caller gave it, in UTF-8.

#include <windows.h>

#include <filesystem>
#include <string>

namespace xbase {

std::wstring systemPath(const std::filesystem::path& path);

// The system's text for an error code (GetLastError), in UTF-8, without the closing period.
std::string systemMessage(DWORD code);

}  // namespace xbase
