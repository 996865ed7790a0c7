/*
 * Checks the range settings and forms the internal numbers of received invoices. InternalNumbering
 * fixes its range when it is built, from the year plus the serials or the difference. next() then
 * finds the highest STROCTRL in that range and adds one to its serial. usable() checks that a
 * number lies in the range and that the books do not hold it.
 */
#include "kvo/import/received_numbering.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

// The serial must be exactly four characters: digits, or, with lettersToo, digits and capital
// letters.
bool serialOf(const std::string& serial, bool lettersToo) {
    if (serial.size() != 4)
        return false;
    for (const char c : serial) {
        if (!jecifra(c) && !(lettersToo && c >= 'A' && c <= 'Z'))
            return false;
    }
    return true;
}

// Only shorter text is padded; longer text comes back unchanged.
std::string padLeft(std::string text, std::size_t width) {
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::string cannotForm(const std::string& number) {
    return "Napaka: ne morem kreirati naslednje številke računa (" + number + ").";
}

}  // namespace

std::optional<std::string> badSerialRange(const std::string& low, const std::string& high) {
    if ((low.empty() || serialOf(low, false)) && (high.empty() || serialOf(high, true)))
        return std::nullopt;
    return "Napaka: območje številčenja prejetih računov (od številke \"" + low +
           "\" do številke \"" + high +
           "\") ni pravilno.\rOd številke mora imeti štiri cifre, do številke štiri cifre ali "
           "črke.\rPrejeti računi niso bili preneseni.";
}

InternalNumbering::InternalNumbering(xbase::IndexedTable& stro, std::string year,
                                     const std::string& low, const std::string& high,
                                     std::string difference)
    : stro_(stro), year_(std::move(year)), difference_(std::move(difference)) {
    // For example, year "24" with both serials empty gives the range "240001" to "24ZZZZ".
    if (difference_.empty()) {
        first_ = year_ + (low.empty() ? "0001" : low);
        last_ = year_ + (high.empty() ? "ZZZZ" : high);
    } else {
        first_ = year_ + difference_;
        last_ = year_ + "ZZZZ";
    }
}

InternalNumbering::Next InternalNumbering::next() {
    xbase::DbfTable& t = stro_.table();
    stro_.setOrder(std::size_t{1});
    t.setScope(first_, last_);
    t.goBottom();
    // The range is scoped and the cursor goes to the bottom, so the record found there holds the
    // highest number in the range.
    const std::string highest = t.eof() ? std::string() : field::padded(t, "STROCTRL");
    t.clearScope();
    t.goTop();
    Next next;
    // "000000" counts as an empty range.
    if (!highest.empty() && highest != "000000") {
        const std::string serial = highest.substr(2, 4);
        if (serial.size() != 4 || !samecifre(serial)) {
            next.message = cannotForm(highest);
            return next;
        }
        // For example, "240041" gives serial 41 + 1 and so "240042". "249999" would give
        // "2410000"; that number has seven characters, so usable() rejects it.
        next.number = highest.substr(0, 2) + padLeft(std::to_string(std::stoi(serial) + 1), 4);
        return next;
    }
    // The range is still empty: it starts at its first number (after the difference itself).
    const std::string start = difference_.empty() ? first_ : year_ + difference_;
    if (start.empty() || start.size() > 9 || !samecifre(start)) {
        next.message = cannotForm(start);
        return next;
    }
    // With year "24" and difference "5000", the start is 245000 and the number is "245001". The
    // padding restores a leading zero: "05" + "0001" gives 50001, which becomes "050001".
    const long long value = std::stoll(start) + (difference_.empty() ? 0 : 1);
    next.number = padLeft(std::to_string(value), 6);
    return next;
}

bool InternalNumbering::usable(const std::string& number) {
    // The bounds are compared as strings, which matches the index order of the six-character
    // numbers.
    if (number.size() != 6 || number < first_ || number > last_)
        return false;
    stro_.setOrder(std::size_t{1});
    xbase::DbfTable& t = stro_.table();
    const bool taken = t.seek(number);
    // The cursor is put back at the top, as the header promises.
    t.goTop();
    return !taken;
}

}  // namespace kvo
