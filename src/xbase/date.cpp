/*
 * Dates are held as Julian day numbers. fromYmd and ymd convert between that count and the
 * Gregorian calendar with integer arithmetic only, and the parsing and formatting functions build
 * on these two. Invalid input yields the empty date (day 0) or nullopt. The text forms render the
 * empty date as eight blanks or as "".
 */
#include "xbase/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace xbase {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    // `month` must be 1 to 12; callers check it first.
    return kDays[month - 1];
}

// Years are limited to 1 to 9999, so dtos always fits eight characters.
Date Date::fromYmd(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month)) {
        return Date();
    }
    // Gregorian calendar to Julian day number (Fliegel and Van Flandern).
    const std::int64_t a = (14 - month) / 12;
    // With `a` = 1 for January and February, those months count as months 10 and 11 of the
    // previous year. This puts the leap day at the end of the counted year. For 1 January 2000:
    // a=1, y=6799, m=10, giving 1+306+2481635+1699-67+16-32045 = 2451545.
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return Date(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

Date::Ymd Date::ymd() const {
    if (empty())
        return {0, 0, 0};
    // Inverse of fromYmd. For 2451545: b=67, c=36465, d=99, e=306, m=10, which gives year
    // 6700+99-4800+1 = 2000, month 10+3-12 = 1, day 306-306+1 = 1.
    const std::int64_t a = julian_ + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {static_cast<int>(100 * b + d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
            static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

int Date::year() const {
    return ymd().y;
}
int Date::month() const {
    return ymd().m;
}
int Date::day() const {
    return ymd().d;
}

namespace {
// Parses a run of decimal digits. A value beyond any date part (more than nine significant
// digits) is refused rather than wrapped, so it can never land on a valid day by accident.
bool digits(std::string_view s, int& out) {
    if (s.empty())
        return false;
    int v = 0;
    for (char c : s) {
        // Checking before the multiply keeps v*10+9 within int for any digit count.
        if (c < '0' || c > '9' || v > 99'999'999)
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
}  // namespace

Date Date::fromDtos(std::string_view text) {
    int y, m, d;
    // Eight blanks fail the digit check, so a blank D field gives the empty date.
    if (text.size() != 8 || !digits(text.substr(0, 4), y) || !digits(text.substr(4, 2), m) ||
        !digits(text.substr(6, 2), d)) {
        return Date();
    }
    return fromYmd(y, m, d);
}

std::optional<Date> Date::parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return Date();
    const auto p1 = text.find('.');
    if (p1 == std::string_view::npos)
        return std::nullopt;
    const auto p2 = text.find('.', p1 + 1);
    if (p2 == std::string_view::npos)
        return std::nullopt;
    int d, m, y;
    // Day and month may have any number of digits ("1.2.2024" and "001.02.2024" both pass), but
    // the year must have exactly four. A third '.' lands in the year part and fails there.
    if (!digits(text.substr(0, p1), d) || !digits(text.substr(p1 + 1, p2 - p1 - 1), m) ||
        !digits(text.substr(p2 + 1), y) || text.size() - p2 - 1 != 4) {
        return std::nullopt;
    }
    const Date date = fromYmd(y, m, d);
    // An impossible day such as 31.02.2024 gives nullopt. This keeps it apart from a blank text,
    // which gives the empty date.
    if (date.empty())
        return std::nullopt;
    return date;
}

Date Date::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form; it fills `local` with the local calendar day.
    localtime_r(&now, &local);
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string Date::dtos() const {
    if (empty())
        return std::string(8, ' ');
    const Ymd v = ymd();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.y, v.m, v.d);
    return buf;
}

std::string Date::toString() const {
    if (empty())
        return "";
    const Ymd v = ymd();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", v.d, v.m, v.y);
    return buf;
}

}  // namespace xbase
