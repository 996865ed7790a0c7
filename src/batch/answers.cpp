#include "batch/answers.h"

#include <fstream>
#include <sstream>
#include <string>

namespace kvo::batch {

namespace {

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

}  // namespace

void loadAnswers(const std::filesystem::path& file, ScriptedUi& ui) {
    std::ifstream in(file);
    if (!in)
        throw AnswersError(file.string() + ": cannot be read");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        const std::string where = file.string() + ":" + std::to_string(number);
        std::string value;
        words >> value;
        if (kind == "selection" && value == "ok") {
            ui.queueSelection(selectionOk(words, where));
        } else if (kind == "selection" && value == "cancel") {
            ui.queueSelection({false, {}});
        } else if (kind == "partner" && !value.empty()) {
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
