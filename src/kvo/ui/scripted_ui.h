#pragma once
// A Ui without a screen, for tests and unattended runs: it records every call in order and
// answers questions from a queue of scripted answers, or with the defaults when the queue is
// empty (questions: the default answer, true unless changed; archive choice: cancel).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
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

  private:
    struct LocationAnswer {
        std::optional<std::size_t> index;
    };
    using Answer = std::variant<bool, std::optional<std::filesystem::path>, LocationAnswer>;

    bool nextQuestionAnswer(const char* question);

    std::vector<Call> calls_;
    std::vector<std::string> runLog_;
    std::deque<Answer> answers_;
    bool defaultAnswer_ = true;
    std::size_t processEvents_ = 0;
};

}  // namespace kvo
