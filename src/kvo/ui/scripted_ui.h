#pragma once
// A Ui without a screen, for tests and unattended runs: it records every call in order and
// answers questions from a queue of scripted answers, or with the defaults when the queue is
// empty (questions: the default answer, true unless changed; archive choice: cancel).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kvo/ui/ui.h"

namespace kvo {

class ScriptedUi : public Ui {
  public:
    enum class CallKind {
        Message,
        AskYesNo,
        AskOkCancel,
        ChooseArchive,
        ChooseSourceLocation,
        ShowRunLog,
        AppendLog,
        ReplaceLastLog,
        ProgressVisible,
        ProgressMaximum,
        ProgressPosition,
        StatusText,
        ChooseSelection,
        ChooseStatements,
        SearchPartner,
        EditTransactionTypes,
        EditSettings,
        ShowErrors,
        ShowSummary,
    };

    // One recorded call. `caption` and `text` carry the strings of the call (for a log line or
    // status text: `text`; for a location choice: the entries joined by ';'); `number` carries a
    // progress value or 1/0 for visibility; `kind` the icon of a message.
    struct Call {
        CallKind call;
        std::string caption;
        std::string text;
        std::int64_t number = 0;
        MessageKind kind = MessageKind::Plain;
        std::optional<ArchiveChoice> choice;
    };

    // Answers are taken in order. A queued answer of the wrong type for the question asked
    // throws std::logic_error: the script and the code under test disagree.
    void queueAnswer(bool yesOrOk);
    void queueArchive(std::optional<std::filesystem::path> chosen);
    // The answer of the next location choice: an entry index, or nullopt for a closed window
    // (the default when nothing is queued).
    void queueLocation(std::optional<std::size_t> chosen);
    void setDefaultAnswer(bool yesOrOk) { defaultAnswer_ = yesOrOk; }
    // Off: calls and run-log lines are not kept (an unattended run of any length keeps its
    // memory flat); answers are still given.
    void keepHistory(bool keep) { keepHistory_ = keep; }

    // Answers of the selection windows, in order: cancel, or "V redu" after `adjust` (when
    // set) changed the proposed ranges. Without a queued answer: "V redu" as proposed.
    struct SelectionAnswer {
        bool ok = true;
        std::function<void(SelectionWindow&)> adjust;
    };
    void queueSelection(SelectionAnswer answer) { selectionAnswers_.push_back(std::move(answer)); }
    // Answers of the bank-statement selections, in order, as for the selection windows.
    struct StatementAnswer {
        bool ok = true;
        std::function<void(StatementSelection&)> adjust;
    };
    void queueStatements(StatementAnswer answer) { statementAnswers_.push_back(std::move(answer)); }
    // Answers of the partner searches: a partner code, or nullopt for "Dodaj stranko" (the
    // default).
    void queuePartner(std::optional<std::string> code) {
        partnerAnswers_.push_back(std::move(code));
    }
    // Answers of the transaction-type window: true "Zapiši" (the default), false "Ne zapiši".
    void queueTypes(bool store) { typeAnswers_.push_back(store); }
    // "Vrste prometov..." pressed during the adding phase: the run's next pause point finds
    // the request.
    void requestTransactionTypes() { typesRequested_ = true; }

    // What the windows were shown with, in order.
    const std::vector<SelectionWindow>& selections() const { return selections_; }
    const std::vector<StatementSelection>& statementSelections() const {
        return statementSelections_;
    }
    const std::vector<PartnerSearch>& partnerSearches() const { return partnerSearches_; }
    const std::vector<std::vector<TransactionTypeRow>>& typeDialogs() const { return typeDialogs_; }
    const std::vector<std::vector<std::string>>& errorWindows() const { return errorWindows_; }

    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<Call> callsOf(CallKind kind) const;
    // The run log as it stands after every append and replace.
    const std::vector<std::string>& runLog() const { return runLog_; }
    // Texts of the message boxes shown, in order.
    std::vector<std::string> messages() const;
    std::size_t processEventsCount() const { return processEvents_; }
    std::size_t unusedAnswers() const { return answers_.size(); }

    void message(const std::string& caption, const std::string& text, MessageKind kind) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    bool askOkCancel(const std::string& caption, const std::string& text) override;
    std::optional<std::filesystem::path> chooseArchive(const ArchiveChoice& choice) override;
    std::optional<std::size_t> chooseSourceLocation(
        const std::vector<std::string>& entries) override;
    void showRunLog() override;
    void appendLog(const std::string& line) override;
    void replaceLastLog(const std::string& line) override;
    void setProgressVisible(bool visible) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    void setStatusText(const std::string& text) override;
    void processEvents() override { ++processEvents_; }
    bool chooseSelection(SelectionWindow& window) override;
    bool chooseStatements(StatementSelection& selection) override;
    std::optional<std::string> searchPartner(const PartnerSearch& search) override;
    bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) override;
    bool transactionTypesRequested() override { return std::exchange(typesRequested_, false); }
    void editSettings() override;
    void showErrors(const std::vector<std::string>& lines) override;
    void showSummary(const std::string& text) override;

  private:
    struct LocationAnswer {
        std::optional<std::size_t> index;
    };
    using Answer = std::variant<bool, std::optional<std::filesystem::path>, LocationAnswer>;

    bool nextQuestionAnswer(const char* question);
    void record(Call call) {
        if (keepHistory_)
            calls_.push_back(std::move(call));
    }

    std::vector<Call> calls_;
    std::vector<std::string> runLog_;
    std::deque<Answer> answers_;
    bool defaultAnswer_ = true;
    bool keepHistory_ = true;
    bool typesRequested_ = false;
    std::size_t processEvents_ = 0;
    std::deque<SelectionAnswer> selectionAnswers_;
    std::deque<StatementAnswer> statementAnswers_;
    std::deque<std::optional<std::string>> partnerAnswers_;
    std::deque<bool> typeAnswers_;
    std::vector<SelectionWindow> selections_;
    std::vector<StatementSelection> statementSelections_;
    std::vector<PartnerSearch> partnerSearches_;
    std::vector<std::vector<TransactionTypeRow>> typeDialogs_;
    std::vector<std::vector<std::string>> errorWindows_;
};

}  // namespace kvo
