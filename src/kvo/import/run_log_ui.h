#pragma once
// The Ui every step of a run talks through: it passes each call on to the user's Ui and writes
// the run log as the user sees it (appended lines, the last line replaced by progress) to the
// run log's spool, so that the run log file holds exactly what was shown.
//
// Does not own the Ui or the spool; both must outlive it.

#include "kvo/import/run_logs.h"
#include "kvo/ui/ui.h"

namespace kvo {

class RunLogUi : public Ui {
  public:
    RunLogUi(Ui& user, RunLogSpool& spool) : user_(user), spool_(spool) {}

    void message(const std::string& caption, const std::string& text, MessageKind kind) override {
        user_.message(caption, text, kind);
    }
    bool askYesNo(const std::string& caption, const std::string& text) override {
        return user_.askYesNo(caption, text);
    }
    bool askOkCancel(const std::string& caption, const std::string& text) override {
        return user_.askOkCancel(caption, text);
    }
    std::optional<std::filesystem::path> chooseArchive(const ArchiveChoice& choice) override {
        return user_.chooseArchive(choice);
    }
    std::optional<std::size_t> chooseSourceLocation(
        const std::vector<std::string>& entries) override {
        return user_.chooseSourceLocation(entries);
    }
    void showRunLog() override { user_.showRunLog(); }
    void appendLog(const std::string& line) override {
        spool_.append(line);
        user_.appendLog(line);
    }
    void replaceLastLog(const std::string& line) override {
        spool_.replaceLast(line);
        user_.replaceLastLog(line);
    }
    void setProgressVisible(bool visible) override { user_.setProgressVisible(visible); }
    void setProgressMaximum(std::int64_t maximum) override { user_.setProgressMaximum(maximum); }
    void setProgressPosition(std::int64_t position) override {
        user_.setProgressPosition(position);
    }
    void setStatusText(const std::string& text) override { user_.setStatusText(text); }
    void processEvents() override { user_.processEvents(); }
    bool chooseSelection(SelectionWindow& window) override { return user_.chooseSelection(window); }
    bool chooseStatements(StatementSelection& selection) override {
        return user_.chooseStatements(selection);
    }
    std::optional<std::string> searchPartner(const PartnerSearch& search) override {
        return user_.searchPartner(search);
    }
    bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) override {
        return user_.editTransactionTypes(rows);
    }
    bool transactionTypesRequested() override { return user_.transactionTypesRequested(); }
    void editSettings() override { user_.editSettings(); }
    void showErrors(const std::vector<std::string>& lines) override { user_.showErrors(lines); }
    void showSummary(const std::string& text) override { user_.showSummary(text); }

  private:
    Ui& user_;
    RunLogSpool& spool_;
};

}  // namespace kvo
