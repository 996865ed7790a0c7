/*
 * Keeps counters and paired sums per document kind and renders them as the run log's table and as
 * error lines. Kinds live in a deque, so a reference returned by kind() survives later kinds being
 * added. Figures are found by name with a linear search and appended on first report. Every
 * comparison and every printed amount goes through whole cents, so package and books sums are
 * matched after rounding.
 */
#include "kvo/store/control_totals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace kvo {

namespace {

constexpr std::size_t kLabelWidth = 34;
constexpr std::size_t kAmountWidth = 18;

// Characters, not bytes: the labels carry letters of two bytes.
std::size_t charCount(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

// Text at or past the width comes back unchanged, not cut, so an overlong label pushes its values
// to the right.
std::string padRight(std::string text, std::size_t width) {
    const std::size_t n = charCount(text);
    if (n < width)
        text.append(width - n, ' ');
    return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t n = charCount(text);
    return n < width ? std::string(width - n, ' ') + text : text;
}

std::string row(const std::string& label, const std::string& value) {
    return "  " + padRight(label, kLabelWidth) + value;
}

// Rounds to the nearest cent, with halves away from zero. differs() and amountText() both use it,
// so a flagged difference is always visible in the printed amounts.
long long cents(double amount) {
    return std::llround(amount * 100.0);
}

}  // namespace

bool TotalsFigure::differs() const {
    return cents(package) != cents(books);
}

void KindTotals::sum(TotalsSide side, const std::string& name, double amount) {
    TotalsFigure* f = nullptr;
    // A figure is created only when its name is not yet present, so names stay unique and keep the
    // order of their first report.
    for (TotalsFigure& existing : figures) {
        if (existing.name == name)
            f = &existing;
    }
    if (!f)
        f = &figures.emplace_back(TotalsFigure{name});
    (side == TotalsSide::Package ? f->package : f->books) += amount;
}

void KindTotals::numberAdded(const std::string& number) {
    // Only the first call sets firstNumber; every call moves lastNumber.
    if (firstNumber.empty())
        firstNumber = number;
    lastNumber = number;
}

const TotalsFigure* KindTotals::figure(const std::string& name) const {
    for (const TotalsFigure& f : figures) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

KindTotals& ControlTotals::kind(const std::string& kind) {
    for (KindTotals& k : kinds_) {
        if (k.kind == kind)
            return k;
    }
    KindTotals& k = kinds_.emplace_back();
    k.kind = kind;
    return k;
}

std::string kindTitle(const std::string& kind) {
    static const std::map<std::string, std::string> kTitles = {
        {"ORGE", "stroškovna mesta"}, {"RACN", "izdani računi"},      {"STRO", "prejeti računi"},
        {"PTNL", "potni nalogi"},     {"PRED", "predračuni"},         {"DOBA", "dobavnice"},
        {"TROS", "preskladiščenja"},  {"KNZR", "izpiski in blagajna"}};
    const auto it = kTitles.find(kind);
    // An unknown kind falls back to its own code, e.g. "XYZ" gives "XYZ (XYZ)".
    return (it == kTitles.end() ? kind : it->second) + " (" + kind + ")";
}

std::string amountText(double amount) {
    const long long c = cents(amount);
    // The sign is dropped here and put back at the end from c. For example, c = -123456780 gives
    // whole 1234567; points are inserted at 4 and then 1, giving "1.234.567". The fraction is
    // ",80", so the result is "-1.234.567,80".
    const unsigned long long whole = static_cast<unsigned long long>(std::llabs(c / 100));
    std::string digits = std::to_string(whole);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ".");
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ",%02lld", std::llabs(c % 100));
    return (c < 0 ? "-" : "") + digits + fraction;
}

std::vector<std::string> ControlTotals::table() const {
    std::vector<std::string> out;
    // With no kind reported, the table is empty, without even the heading.
    if (kinds_.empty())
        return out;
    out.push_back("Kontrolni seštevki prenosa");
    for (const KindTotals& k : kinds_) {
        out.push_back("");
        out.push_back(kindTitle(k.kind));
        out.push_back(row("Dokumenti, izbrani za prenos", std::to_string(k.documents)));
        if (k.withLines)
            out.push_back(row("Vrstice izbranih dokumentov", std::to_string(k.lines)));
        out.push_back(row("Dodani", std::to_string(k.added)));
        out.push_back(row("Preskočeni, že preneseni", std::to_string(k.skipped)));
        out.push_back(row("Zavrnjeni z napako", std::to_string(k.refused)));
        if (!k.firstNumber.empty())
            out.push_back(row("Prvi in zadnji dodani", k.firstNumber + " " + k.lastNumber));
        // A kind with no sums gets no amount header.
        if (k.figures.empty())
            continue;
        out.push_back(
            row("Seštevek", padLeft("Paket", kAmountWidth) + padLeft("Knjige", kAmountWidth)));
        for (const TotalsFigure& f : k.figures) {
            out.push_back(row(f.name, padLeft(amountText(f.package), kAmountWidth) +
                                          padLeft(amountText(f.books), kAmountWidth) +
                                          (f.differs() ? "  RAZLIKA" : "")));
        }
    }
    return out;
}

std::vector<std::string> ControlTotals::differences() const {
    std::vector<std::string> out;
    for (const KindTotals& k : kinds_) {
        for (const TotalsFigure& f : k.figures) {
            if (!f.differs())
                continue;
            // The difference printed is books minus package, so books 10,00 against package 12,50
            // prints "-2,50".
            out.push_back("NAPAKA! Kontrolni seštevek " + f.name + " (" + kindTitle(k.kind) +
                          ") v knjigah " + amountText(f.books) + ", v paketu " +
                          amountText(f.package) + ", razlika " + amountText(f.books - f.package) +
                          ".");
        }
    }
    return out;
}

}  // namespace kvo
