#pragma once
// A calendar date as a Julian day number, the unit xBase keys and arithmetic use.
// Day 0 is the empty date ("no date"); it sorts before every real date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

class Date {
  public:
    constexpr Date() = default;
    static constexpr Date fromJulian(std::int64_t day) { return Date(day); }
    // Gregorian year/month/day; an invalid combination gives the empty date.
    static Date fromYmd(int year, int month, int day);
    // "YYYYMMDD" as stored in a D field; blanks or anything invalid give the empty date.
    static Date fromDtos(std::string_view text);
    // "dd.mm.yyyy" (also d.m.yyyy); nothing when the text is not a valid date.
    // A blank text gives the empty date.
    static std::optional<Date> parse(std::string_view text);
    static Date today();

    constexpr bool empty() const { return julian_ == 0; }
    constexpr std::int64_t julian() const { return julian_; }
    int year() const;
    int month() const;
    int day() const;

    // "YYYYMMDD", or eight blanks for the empty date.
    std::string dtos() const;
    // "dd.mm.yyyy", or "" for the empty date.
    std::string toString() const;

    constexpr Date addDays(std::int64_t n) const { return empty() ? *this : Date(julian_ + n); }

    friend constexpr auto operator<=>(Date, Date) = default;

  private:
    constexpr explicit Date(std::int64_t day) : julian_(day) {}
    struct Ymd {
        int y, m, d;
    };
    Ymd ymd() const;

    std::int64_t julian_ = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace xbase
