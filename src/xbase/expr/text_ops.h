#pragma once
// The character rules of the expression language as plain functions on bytes, so the nodes
// stay thin and the rules can be tested one by one. Internal to the expr folder.

#include <string>
#include <string_view>

#include "xbase/date.h"

namespace xbase::expr_detail {

// Three-way comparison with SET EXACT OFF: only the first len(b) bytes of `a` count when `a`
// is at least as long as `b` ("ABC" = "AB"); a shorter `a` that is a prefix of `b` is smaller.
// Bytes compare unsigned. Returns <0, 0 or >0.
int compareExactOff(std::string_view a, std::string_view b);

// True iff `needle` occurs in `haystack`; an empty needle never does (as Harbour's `$`).
bool contains(std::string_view needle, std::string_view haystack);

// SUBSTR with 1-based `start` (0 as 1, negative from the end) and an optional `count`
// (`hasCount` false = to the end; count <= 0 gives "").
std::string_view substr(std::string_view s, double start, bool hasCount, double count);
std::string_view left(std::string_view s, double n);
std::string_view right(std::string_view s, double n);
// Trailing blanks (0x20 only).
std::string_view rtrim(std::string_view s);
// Leading blanks, tabs, line feeds and carriage returns.
std::string_view ltrim(std::string_view s);
// True when `s` holds nothing but blanks, tabs, CR and LF (EMPTY() of a string).
bool isBlank(std::string_view s);

// Pads `s` with `fill` on the left (`leftSide`) or right to exactly `n` bytes, or keeps its
// first `n` bytes when longer; n <= 0 gives "". REQUIRES: n is at most kMaxResultLength.
void appendPadded(std::string& out, std::string_view s, int n, char fill, bool leftSide);

// Turns STR() text into STRZERO() text: leading blanks become zeros and a '-' moves to the
// front. Asterisks (overflow) stay.
void zeroFill(std::string& strText);

// DTOS(): YYYYMMDD, or 8 blanks for the empty date; written into `scratch`.
std::string_view dtos(Date d, std::string& scratch);
// DTOC() in the DD.MM.YYYY format; the empty date gives "  .  .    ".
std::string dtoc(Date d);
// CTOD() in the DD.MM.YYYY format with SET EPOCH 1900: anything not a valid date gives the
// empty date.
Date ctod(std::string_view s);

// VAL(): leading white space, sign, digits, '.' and digits; stops at the first other byte.
// `decimals` receives the digits after the point.
double val(std::string_view s, int& decimals);

// Longest string a width or length argument may ask for (STR, PADL, ...); larger requests
// are an error rather than a huge allocation. Character fields go up to this length.
constexpr int kMaxResultLength = 65535;

// A numeric argument as a count: truncated toward zero, saturated to the int range, NaN as 0.
int toCount(double v);

}  // namespace xbase::expr_detail
