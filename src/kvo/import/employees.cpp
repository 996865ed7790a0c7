#include "kvo/import/employees.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"
#include "kvo/store/seektag.h"

namespace kvo {

namespace {

using field::text;

constexpr const char* kHighestEmployee = "9998";

// Four characters, left-padded with zeros.
std::string fourDigits(int value) {
    std::string s = std::to_string(value);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

// A seek value that matches only the whole field: a shorter text would also find a longer
// value that begins with it.
std::string wholeValue(const xbase::DbfTable& t, const char* name, std::string value) {
    const int pos = t.fieldPos(name);
    const std::size_t width = pos == 0 ? 0 : static_cast<std::size_t>(t.fieldWidth(pos));
    if (value.size() < width)
        value.resize(width, ' ');
    return value;
}

}  // namespace

EmployeeResolver::EmployeeResolver(ImportContext& ctx)
    : ctx_(ctx),
      pers_(ctx.data.table(BookTable::Pers)),
      perss_(ctx.source.table(SourceTable::Pers).table()) {}

// The next code after the highest all-digit employee code up to "9998"; empty when that is
// "9998" itself. Codes with letters are passed over: they cannot be counted on.
std::string EmployeeResolver::nextCode() {
    xbase::DbfTable& t = pers_.table();
    pers_.setOrder(std::size_t{1});
    t.setScope("", kHighestEmployee);
    t.goBottom();
    std::string code;
    for (; !t.eof() && !t.bof(); t.prev()) {
        const std::string c = trimBlanks(text(t, "PERSCTRL"));
        if (!c.empty() && samecifre(c)) {
            code = c;
            break;
        }
    }
    t.clearScope();
    if (code.empty())
        return "0000";
    const int next = std::stoi(code) + 1;
    return next > 9998 ? std::string() : fourDigits(next);
}

std::optional<std::string> EmployeeResolver::dodajpers() {
    const std::string code = nextCode();
    if (code.empty()) {
        ctx_.error("NAPAKA! Ni proste šifre za novega delavca " + text(perss_, "PERSPRII") + " " +
                   text(perss_, "PERSIMEE") + ".");
        return std::nullopt;
    }
    xbase::DbfTable& t = pers_.table();
    t.append();
    ctx_.copier.copy(perss_, t);
    field::setText(t, "PERSCTRL", code);
    t.commit();
    ctx_.count(kEmployeesAdded);
    ctx_.log("Dodan delavec " + code + " " + trimBlanks(text(t, "PERSPRII")) + " " +
             trimBlanks(text(t, "PERSIMEE")) + ", DŠ:" + text(t, "PERSDAVS"));
    return code;
}

std::optional<std::string> EmployeeResolver::checkpers(const std::string& code,
                                                       const std::string& davs) {
    ConversionTable& konv = ctx_.data.conversion();
    const std::string source = code + " ";
    xbase::DbfTable& t = pers_.table();
    pers_.setOrder(std::size_t{1});
    if (const std::optional<std::string> dest = konv.find("PERS", source)) {
        const std::string known = trimBlanks(*dest);
        if (!known.empty() && t.seek(known))
            return known;
        // The employee left the books: a new one, and the same entry points to it.
        const std::optional<std::string> added = dodajpers();
        if (!added)
            return std::nullopt;
        konv.find("PERS", source);
        konv.rewriteCurrent("KVODEST", *added, ctx_.today, ctx_.now());
        return added;
    }
    const std::string tax = trimBlanks(davs);
    if (!tax.empty() && seektag(pers_, "PERSDAVS", wholeValue(t, "PERSDAVS", tax))) {
        const std::string found = trimBlanks(text(t, "PERSCTRL"));
        pers_.setOrder(std::size_t{1});
        konv.addCode("PERS", code, found);
        return found;
    }
    const std::optional<std::string> added = dodajpers();
    if (added)
        konv.addCode("PERS", code, *added);
    return added;
}

}  // namespace kvo
