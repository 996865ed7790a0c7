/*
 * Carries out the string, date and number rules of the expression functions on plain byte views,
 * and copies only where a result needs new bytes. Functions that return a string_view hand back a
 * slice of their input, or of the caller's scratch string in dtos, so the result lives only as
 * long as that storage. Numeric count arguments go through toCount before any index arithmetic.
 */
#include "xbase/expr/text_ops.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace xbase::expr_detail {

namespace {
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// memcmp compares the bytes as unsigned char. The size rule after it returns -1 only when `a` is
// the shorter, so "AB" against "ABC" gives -1, and "ABC" against "AB" gives 0.
int compareExactOff(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0)
            return c;
    }
    return a.size() < b.size() ? -1 : 0;
}

bool contains(std::string_view needle, std::string_view haystack) {
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

int toCount(double v) {
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    // Saturating before the cast avoids converting an out-of-range double: 1e20 gives INT_MAX and
    // -1e20 gives INT_MIN.
    if (t >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (t <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(t);
}

std::string_view substr(std::string_view s, double startArg, bool hasCount, double countArg) {
    const long long len = static_cast<long long>(s.size());
    long long start = toCount(startArg);
    // A negative start counts from the end: for "HELLO", -2 gives 5-2+1 = 4 and the result "LO". A
    // start further back than the string clamps to 1.
    if (start < 0)
        start = std::max(len + start + 1, 1LL);
    else if (start == 0)
        start = 1;
    if (start > len)
        return {};
    // Without a count the slice runs to the end. A count can only shorten it, so "HELLO" from 4
    // with count 9 still gives "LO".
    long long count = len - start + 1;
    if (hasCount)
        count = std::min<long long>(count, toCount(countArg));
    if (count <= 0)
        return {};
    return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

std::string_view left(std::string_view s, double nArg) {
    const int n = toCount(nArg);
    if (n <= 0)
        return {};
    return s.substr(0, std::min(s.size(), static_cast<std::size_t>(n)));
}

std::string_view right(std::string_view s, double nArg) {
    const int n = toCount(nArg);
    if (n <= 0)
        return {};
    const std::size_t k = std::min(s.size(), static_cast<std::size_t>(n));
    // right("HELLO", 2) gives k = 2, so the slice starts at 3 and yields "LO".
    return s.substr(s.size() - k);
}

std::string_view rtrim(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ')
        --end;
    return s.substr(0, end);
}

std::string_view ltrim(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size() && isWhite(s[start]))
        ++start;
    return s.substr(start);
}

bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), isWhite);
}

void appendPadded(std::string& out, std::string_view s, int n, char fill, bool leftSide) {
    if (n <= 0)
        return;
    const auto width = static_cast<std::size_t>(n);
    if (s.size() >= width) {
        out.append(s.substr(0, width));
        return;
    }
    // appendPadded(out, "AB", 5, '*', true) appends "***AB"; with leftSide false it appends
    // "AB***".
    if (!leftSide)
        out.append(s);
    out.append(width - s.size(), fill);
    if (leftSide)
        out.append(s);
}

void zeroFill(std::string& text) {
    if (text.find('*') != std::string::npos)
        return;
    // The minus is found before blanks turn to zeros: "   -12" becomes "000-12", then its minus
    // becomes '0' and the first byte '-', giving "-00012".
    const std::size_t minus = text.find('-');
    for (char& c : text) {
        if (c != ' ')
            break;
        c = '0';
    }
    if (minus != std::string::npos) {
        text[minus] = '0';
        text[0] = '-';
    }
}

namespace {
// Writes the low `count` decimal digits from right to left, padded with zeros: 7 with count 2
// gives "07".
void putDigits(char* out, int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
}
}  // namespace

std::string_view dtos(Date d, std::string& scratch) {
    scratch.assign(8, ' ');
    if (!d.empty()) {
        putDigits(scratch.data(), d.year(), 4);
        putDigits(scratch.data() + 4, d.month(), 2);
        putDigits(scratch.data() + 6, d.day(), 2);
    }
    return scratch;
}

std::string dtoc(Date d) {
    if (d.empty())
        return "  .  .    ";
    std::string out = "dd.mm.yyyy";
    putDigits(out.data(), d.day(), 2);
    putDigits(out.data() + 3, d.month(), 2);
    putDigits(out.data() + 6, d.year(), 4);
    return out;
}

Date ctod(std::string_view s) {
    // Day, month, year in the order of DD.MM.YYYY.
    long parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    // Any run of non-digits acts as a separator, before and between the number groups.
    while (i < s.size() && !isDigit(s[i]))
        ++i;
    while (i < s.size() && count < 3) {
        long v = 0;
        std::size_t digits = 0;
        while (i < s.size() && isDigit(s[i])) {
            // Digits past about six are still consumed but no longer added, so a long run of
            // digits cannot overflow v.
            if (v < 100000)
                v = v * 10 + (s[i] - '0');
            ++i, ++digits;
        }
        if (digits == 0)
            break;
        parts[count++] = v;
        while (i < s.size() && !isDigit(s[i]))
            ++i;
    }
    // "5.3.85" gives parts 5, 3 and 85, and year 85 becomes 1985, so the result is 5 March 1985.
    // Fewer than three number groups give the empty date.
    if (count < 3)
        return Date();
    long year = parts[2];
    if (year < 100)
        year += 1900;  // SET EPOCH 1900: yy < 0 never happens, so every yy is 19yy
    if (parts[1] > 12 || parts[0] > 31 || year > 9999)
        return Date();
    return Date::fromYmd(static_cast<int>(year), static_cast<int>(parts[1]),
                         static_cast<int>(parts[0]));
}

double val(std::string_view s, int& decimals) {
    decimals = 0;
    std::size_t i = 0;
    while (i < s.size() && isWhite(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // The leading "0" gives from_chars at least one digit, so text with no digits, such as "" or
    // ".", yields 0.
    std::string clean = "0";
    while (i < s.size() && isDigit(s[i]))
        clean.push_back(s[i++]);
    if (i < s.size() && s[i] == '.') {
        clean.push_back('.');
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            clean.push_back(s[i++]);
            ++decimals;
        }
    }
    double v = 0;
    std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // " -12.50abc" builds "012.50", sets decimals to 2 and returns -12.5.
    return negative ? -v : v;
}

}  // namespace xbase::expr_detail
