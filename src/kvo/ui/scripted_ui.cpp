/*
 * Acts as the program's Ui for tests: each call is recorded as a Call in order, and each question
 * is answered from queued scripts. Yes/no, OK/cancel, archive and location answers share one queue
 * whose variant alternative must match the question asked. Selections, statements, partner
 * searches and type windows each draw from a queue of their own. Empty queues fall back to
 * defaults, and a mismatched answer throws std::logic_error without being consumed. With history
 * off, record and the run log keep nothing, but answers are still drawn.
 */
#include "kvo/ui/scripted_ui.h"

#include <stdexcept>
#include <utility>

namespace kvo {

void ScriptedUi::queueAnswer(bool yesOrOk) {
    answers_.emplace_back(yesOrOk);
}

void ScriptedUi::queueArchive(std::optional<std::filesystem::path> chosen) {
    answers_.emplace_back(std::move(chosen));
}

void ScriptedUi::queueLocation(std::optional<std::size_t> chosen) {
    // Wrapped so that an empty location choice is its own alternative; a bare nullopt would
    // otherwise build the archive alternative.
    answers_.emplace_back(LocationAnswer{chosen});
}

// Filters the recorded calls, so the result is empty for every kind while history is off.
std::vector<ScriptedUi::Call> ScriptedUi::callsOf(CallKind kind) const {
    std::vector<Call> out;
    for (const Call& c : calls_) {
        if (c.call == kind)
            out.push_back(c);
    }
    return out;
}

std::vector<std::string> ScriptedUi::messages() const {
    std::vector<std::string> out;
    for (const Call& c : calls_) {
        if (c.call == CallKind::Message)
            out.push_back(c.text);
    }
    return out;
}

// Shared by both question kinds; an empty queue gives defaultAnswer_, which is true unless
// setDefaultAnswer changed it.
bool ScriptedUi::nextQuestionAnswer(const char* question) {
    if (answers_.empty())
        return defaultAnswer_;
    const bool* answer = std::get_if<bool>(&answers_.front());
    // A mismatched answer stays at the front of the queue, so unusedAnswers still counts it.
    if (answer == nullptr)
        throw std::logic_error(std::string("ScriptedUi: next scripted answer is not a "
                                           "question answer, but the code asked ") +
                               question);
    const bool value = *answer;
    answers_.pop_front();
    return value;
}

void ScriptedUi::message(const std::string& caption, const std::string& text, MessageKind kind) {
    record({CallKind::Message, caption, text, 0, kind, std::nullopt});
}

bool ScriptedUi::askYesNo(const std::string& caption, const std::string& text) {
    // Recorded before the answer is drawn, so the question is in calls() even when a script
    // mismatch throws.
    record({CallKind::AskYesNo, caption, text, 0, MessageKind::Plain, std::nullopt});
    return nextQuestionAnswer("a yes/no question");
}

bool ScriptedUi::askOkCancel(const std::string& caption, const std::string& text) {
    record({CallKind::AskOkCancel, caption, text, 0, MessageKind::Plain, std::nullopt});
    return nextQuestionAnswer("an OK/cancel question");
}

std::optional<std::filesystem::path> ScriptedUi::chooseArchive(const ArchiveChoice& choice) {
    record({CallKind::ChooseArchive, "", "", 0, MessageKind::Plain, choice});
    // Nothing queued means the window was closed without a choice.
    if (answers_.empty())
        return std::nullopt;
    auto* chosen = std::get_if<std::optional<std::filesystem::path>>(&answers_.front());
    if (chosen == nullptr)
        throw std::logic_error(
            "ScriptedUi: next scripted answer is a question answer, but the code asked for "
            "the archive file");
    std::optional<std::filesystem::path> value = std::move(*chosen);
    answers_.pop_front();
    return value;
}

std::optional<std::size_t> ScriptedUi::chooseSourceLocation(
    const std::vector<std::string>& entries) {
    std::string joined;
    // Example: entries {"A", "B"} are recorded as text "A;B" with number 2; no entries give an
    // empty text and 0.
    for (std::size_t i = 0; i < entries.size(); ++i)
        joined += (i == 0 ? "" : ";") + entries[i];
    record({CallKind::ChooseSourceLocation, "", joined, static_cast<std::int64_t>(entries.size()),
            MessageKind::Plain, std::nullopt});
    if (answers_.empty())
        return std::nullopt;
    const auto* chosen = std::get_if<LocationAnswer>(&answers_.front());
    if (chosen == nullptr)
        throw std::logic_error(
            "ScriptedUi: next scripted answer is not a location choice, but the code asked "
            "for the source location");
    const std::optional<std::size_t> value = chosen->index;
    answers_.pop_front();
    return value;
}

void ScriptedUi::showRunLog() {
    record({CallKind::ShowRunLog, "", "", 0, MessageKind::Plain, std::nullopt});
}

void ScriptedUi::appendLog(const std::string& line) {
    record({CallKind::AppendLog, "", line, 0, MessageKind::Plain, std::nullopt});
    if (keepHistory_)
        runLog_.push_back(line);
}

void ScriptedUi::replaceLastLog(const std::string& line) {
    record({CallKind::ReplaceLastLog, "", line, 0, MessageKind::Plain, std::nullopt});
    if (!keepHistory_)
        return;
    // Replacing on an empty log appends, so the first line can arrive through either call.
    if (runLog_.empty())
        runLog_.push_back(line);
    else
        runLog_.back() = line;
}

void ScriptedUi::setProgressVisible(bool visible) {
    // Visibility is stored in number as 1 or 0.
    record({CallKind::ProgressVisible, "", "", visible ? 1 : 0, MessageKind::Plain, std::nullopt});
}

void ScriptedUi::setProgressMaximum(std::int64_t maximum) {
    record({CallKind::ProgressMaximum, "", "", maximum, MessageKind::Plain, std::nullopt});
}

void ScriptedUi::setProgressPosition(std::int64_t position) {
    record({CallKind::ProgressPosition, "", "", position, MessageKind::Plain, std::nullopt});
}

void ScriptedUi::setStatusText(const std::string& text) {
    record({CallKind::StatusText, "", text, 0, MessageKind::Plain, std::nullopt});
}

bool ScriptedUi::chooseSelection(SelectionWindow& window) {
    record({CallKind::ChooseSelection, window.caption, "", window.vrsta, MessageKind::Plain,
            std::nullopt});
    SelectionAnswer answer;
    if (!selectionAnswers_.empty()) {
        answer = std::move(selectionAnswers_.front());
        selectionAnswers_.pop_front();
    }
    // adjust runs only on ok, so a cancelled window is stored exactly as proposed.
    if (answer.ok && answer.adjust)
        answer.adjust(window);
    // Copied after the adjustment, so selections() shows the ranges the caller reads back; kept
    // even when history is off.
    selections_.push_back(window);
    return answer.ok;
}

bool ScriptedUi::chooseStatements(StatementSelection& selection) {
    record({CallKind::ChooseStatements, "", "",
            static_cast<std::int64_t>(selection.accounts.size()), MessageKind::Plain,
            std::nullopt});
    StatementAnswer answer;
    if (!statementAnswers_.empty()) {
        answer = std::move(statementAnswers_.front());
        statementAnswers_.pop_front();
    }
    if (answer.ok && answer.adjust)
        answer.adjust(selection);
    // As for selections, the stored copy holds the adjusted selection whatever keepHistory says.
    statementSelections_.push_back(selection);
    return answer.ok;
}

std::optional<std::string> ScriptedUi::searchPartner(const PartnerSearch& search) {
    // The partner text goes into the call's text, and the whole search is stored in
    // partnerSearches_.
    record({CallKind::SearchPartner, "", search.partner, 0, MessageKind::Plain, std::nullopt});
    partnerSearches_.push_back(search);
    if (partnerAnswers_.empty())
        return std::nullopt;
    std::optional<std::string> code = std::move(partnerAnswers_.front());
    partnerAnswers_.pop_front();
    return code;
}

bool ScriptedUi::editTransactionTypes(std::vector<TransactionTypeRow>& rows) {
    record({CallKind::EditTransactionTypes, "", "", static_cast<std::int64_t>(rows.size()),
            MessageKind::Plain, std::nullopt});
    // The rows are stored as shown, before any answer; an empty queue answers true, so the types
    // are stored.
    typeDialogs_.push_back(rows);
    if (typeAnswers_.empty())
        return true;
    const bool store = typeAnswers_.front();
    typeAnswers_.pop_front();
    return store;
}

void ScriptedUi::editSettings() {
    record({CallKind::EditSettings, "", "", 0, MessageKind::Plain, std::nullopt});
}

void ScriptedUi::showErrors(const std::vector<std::string>& lines) {
    // number holds the line count; the lines themselves go to errorWindows_ regardless of
    // keepHistory.
    record({CallKind::ShowErrors, "", "", static_cast<std::int64_t>(lines.size()),
            MessageKind::Plain, std::nullopt});
    errorWindows_.push_back(lines);
}

void ScriptedUi::showSummary(const std::string& text) {
    record({CallKind::ShowSummary, "", text, 0, MessageKind::Plain, std::nullopt});
}

}  // namespace kvo
