#pragma once
// How typed settings values are spelled in INI files.
//
// Integers: the whole value must be a number: an optional sign and decimal digits, or a
// hexadecimal number after "0x" or "$", within the range of int. Anything else ("", "abc",
// "12abc", "1.5", out of range) is not a number, and a read gives the caller's default. This
// is what the program's settings have always meant by "a value that is not a number gives the
// default". The Windows function GetPrivateProfileInt differs: it takes leading digits
// ("55zz" is 55) and gives 0, not the default, when there are none.
// Flags are integers: non-zero is true; written as "1" and "0".
// Dates: "dd.mm.yyyy". The empty date is written as day 0 of the old calendar, "30.12.1899",
// and that text reads back as the empty date.

#include <optional>
#include <string>
#include <string_view>

#include "xbase/date.h"

namespace kvo {

std::optional<int> parseIniInt(std::string_view text);
// A date, the empty date for "30.12.1899", nothing for "" or an invalid date.
std::optional<xbase::Date> parseIniDate(std::string_view text);
std::string formatIniDate(xbase::Date date);

}  // namespace kvo
