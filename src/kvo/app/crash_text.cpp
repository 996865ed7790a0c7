/*
 * Builds report text in a FixedText, which silently drops whatever no longer fits, and turns
 * seconds since 1970 into UTC calendar fields using integer arithmetic only. number and hex pass
 * each digit through add, so they are cut at the same limit. The stamp, report name, report head
 * and told line are all built from these appends.
 */
#include "kvo/app/crash_text.h"

namespace kvo::crash {

namespace {

struct Civil {
    long year;
    int month, day, hour, minute, second;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar.
Civil civilOf(long long seconds) {
    // Floors the division so that a time before 1970 falls on the previous day: -1 gives days -1
    // and rest 86399, which is 1969-12-31 23:59:59.
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Shifts the count so that years start on 1 March, as the month mapping below assumes, which
    // puts February's leap day at the end of a year.
    days += 719468;
    // Floor division into 400-year eras of 146097 days, which also holds for negative counts.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before them, so they add one to the
    // year.
    const long year = static_cast<long>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year,
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60),
            static_cast<int>(rest % 60)};
}

}  // namespace

// Stops one byte short of the buffer to keep room for the terminator, and drops the rest of the
// text.
FixedText& FixedText::add(const char* text) {
    while (*text && length_ + 1 < sizeof(buffer_))
        buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
    return *this;
}

// Collects digits least significant first, pads them with zeros up to width (the width counts
// digits only, not the sign, and is capped at 20), then appends the sign and the digits in
// reverse: number(-5, 3) gives "-005".
FixedText& FixedText::number(long long value, int width) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negation in unsigned arithmetic also works for the smallest long long.
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 20);
    while (n < width && n < 20)
        digits[n++] = '0';
    if (negative)
        add("-");
    char one[2] = {0, 0};
    while (n > 0) {
        one[0] = digits[--n];
        add(one);
    }
    return *this;
}

// The digits are lowercase and unpadded after "0x": hex(0) gives "0x0".
FixedText& FixedText::hex(unsigned long long value) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0);
    add("0x");
    char one[2] = {0, 0};
    while (n > 0) {
        one[0] = digits[--n];
        add(one);
    }
    return *this;
}

// With when = 0 this gives "19700101-000000" for a file name and "1970-01-01 00:00:00" otherwise.
void addStamp(FixedText& text, long long when, bool forFileName) {
    const Civil c = civilOf(when);
    text.number(c.year, 4).add(forFileName ? "" : "-").number(c.month, 2);
    text.add(forFileName ? "" : "-").number(c.day, 2).add(forFileName ? "-" : " ");
    text.number(c.hour, 2).add(forFileName ? "" : ":").number(c.minute, 2);
    text.add(forFileName ? "" : ":").number(c.second, 2);
}

void addReportName(FixedText& text, long long when, long long processId) {
    text.add("kvo-crash-");
    addStamp(text, when, true);
    text.add("-").number(processId).add(".txt");
}

void addReportHead(FixedText& text, long long when, const char* version, const char* failure) {
    text.add("KVO crash report\nTime: ");
    addStamp(text, when, false);
    text.add(" UTC\nVersion: ").add(version).add("\nFailure: ").add(failure).add("\nStack:\n");
}

void addToldLine(FixedText& text, const char* reportPath, bool written) {
    text.add(written ? "KVO: the program failed; crash report: "
                     : "KVO: the program failed; no crash report could be written: ");
    text.add(reportPath).add("\n");
}

}  // namespace kvo::crash
