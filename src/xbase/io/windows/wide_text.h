#pragma once
// UTF-8 to and from the UTF-16 of the Windows calls. Invalid input converts with the system's
// replacement character rather than failing: these are names and messages, never data.

#include <string>
#include <string_view>

namespace xbase {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace xbase
