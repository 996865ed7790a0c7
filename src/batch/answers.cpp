/*
 * Reads an answers file line by line and queues each recognised line on a ScriptedUi. The first
 * word of a line is its kind, the second its value, and any further words are options read by the
 * two helpers. Selection and statements answers become closures that change the window's fields
 * only when that window is later shown. An unknown word or line throws AnswersError naming the
 * file and line, and the lines before it stay queued.
 */
#include "batch/answers.h"
#include "xbase/io/utf8_path.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kvo::batch {

namespace {

// Options may come in any order and may repeat; a later from= or to= replaces an earlier one.
ScriptedUi::SelectionAnswer selectionOk(std::istringstream& words, const std::string& where) {
    std::string from;
    std::string to;
    bool allDates = false;
    for (std::string word; words >> word;) {
        if (word.rfind("from=", 0) == 0)
            from = word.substr(5);
        else if (word.rfind("to=", 0) == 0)
            to = word.substr(3);
        else if (word == "all-dates")
            allDates = true;
        else
            throw AnswersError(where + ": unknown selection option " + word);
    }
    // Clearing comes before the numbers are set, so "all-dates from=X" clears all five date ranges
    // and both bounds and then keeps X. A bare "from=" gives an empty text, which leaves the
    // window's value as it is.
    return {true, [from, to, allDates](SelectionWindow& w) {
                if (allDates) {
                    for (DateRange* r : {&w.document, &w.receipt, &w.posting, &w.vat, &w.dur})
                        *r = DateRange{};
                    w.fromNumber.clear();
                    w.toNumber.clear();
                }
                if (!from.empty())
                    w.fromNumber = from;
                if (!to.empty())
                    w.toNumber = to;
            }};
}

// The text comes from an option word; when Date::parse gives no date, the error names the expected
// dd.mm.yyyy form.
xbase::Date answerDate(const std::string& text, const std::string& where) {
    const std::optional<xbase::Date> date = xbase::Date::parse(text);
    if (!date)
        throw AnswersError(where + ": not a date (dd.mm.yyyy): " + text);
    return *date;
}

// Dates are checked while the file is read, not when the window opens. skip= takes a one-character
// mark only: "skip=A" has size 6 and queues "A", while "skip=AB" falls through to the
// unknown-option error.
ScriptedUi::StatementAnswer statementsOk(std::istringstream& words, const std::string& where) {
    std::optional<xbase::Date> from;
    std::optional<xbase::Date> to;
    bool allDates = false;
    std::vector<std::string> skipped;
    for (std::string word; words >> word;) {
        if (word.rfind("from=", 0) == 0)
            from = answerDate(word.substr(5), where);
        else if (word.rfind("to=", 0) == 0)
            to = answerDate(word.substr(3), where);
        else if (word == "all-dates")
            allDates = true;
        else if (word.rfind("skip=", 0) == 0 && word.size() == 6)
            skipped.push_back(word.substr(5));
        else
            throw AnswersError(where + ": unknown statements option " + word);
    }
    // all-dates resets the range before from and to are applied, so given bounds win. The skip
    // marks can only turn a row's sel off: a row whose ozna equals any mark is deselected, and
    // every other row keeps its current choice.
    return {true, [from, to, allDates, skipped](StatementSelection& s) {
                if (allDates)
                    s.dates = DateRange{};
                if (from)
                    s.dates.from = *from;
                if (to)
                    s.dates.to = *to;
                for (StatementAccount& row : s.accounts) {
                    for (const std::string& mark : skipped)
                        row.sel = row.sel && row.ozna != mark;
                }
            }};
}

}  // namespace

void loadAnswers(const std::filesystem::path& file, ScriptedUi& ui) {
    std::ifstream in(file);
    if (!in)
        throw AnswersError(xbase::utf8Of(file) + ": cannot be read");
    std::string line;
    // Numbering starts at 1 and counts skipped and comment lines too, so the number in an error
    // message matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Dropping a trailing carriage return lets files with CRLF line ends give the same words.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string kind;
        // A blank line yields no word. Extraction succeeded, so kind is not empty and kind[0] is
        // valid; a first word starting with '#' marks a comment.
        if (!(words >> kind) || kind[0] == '#')
            continue;
        const std::string where = xbase::utf8Of(file) + ":" + std::to_string(number);
        std::string value;
        // value stays empty on a one-word line; "yes" and "no" ignore it and any words after it.
        words >> value;
        if (kind == "selection" && value == "ok") {
            ui.queueSelection(selectionOk(words, where));
        } else if (kind == "selection" && value == "cancel") {
            ui.queueSelection({false, {}});
        } else if (kind == "statements" && value == "ok") {
            ui.queueStatements(statementsOk(words, where));
        } else if (kind == "statements" && value == "cancel") {
            ui.queueStatements({false, {}});
        } else if (kind == "partner" && !value.empty()) {
            // "partner add" queues no code; any other non-empty value is queued as the partner
            // code.
            ui.queuePartner(value == "add" ? std::nullopt : std::optional<std::string>(value));
        } else if (kind == "types" && (value == "store" || value == "skip")) {
            ui.queueTypes(value == "store");
        } else if (kind == "yes" || kind == "no") {
            ui.queueAnswer(kind == "yes");
        } else {
            throw AnswersError(where + ": cannot understand \"" + line + "\"");
        }
    }
}

}  // namespace kvo::batch
