#pragma once
// The Ui of the headless program: every message and run-log line goes to the console as it
// happens (messages to standard error, the run log to standard output); questions take the
// scripted answers or the defaults a user would accept.

#include <iosfwd>

#include "kvo/ui/scripted_ui.h"

namespace kvo::batch {

class ConsoleUi : public ScriptedUi {
  public:
    ConsoleUi(std::ostream& out, std::ostream& err) : out_(out), err_(err) { keepHistory(false); }

    void message(const std::string& caption, const std::string& text, MessageKind kind) override;
    void appendLog(const std::string& line) override;
    void replaceLastLog(const std::string& line) override;
    void showSummary(const std::string& text) override;

  private:
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace kvo::batch
