/*
 * Passes every Ui call on to ScriptedUi first, so its bookkeeping still happens, and then echoes
 * the text to the console. Messages go to err_, while log lines and the summary go to out_;
 * std::endl flushes each line as it happens.
 */
#include "batch/console_ui.h"

#include <ostream>

namespace kvo::batch {

namespace {
// Message texts break lines with "\r" as the desktop does; a console wants "\n".
std::string consoleText(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone \r and a \r\n pair both become one \n: "a\r\nb\rc" gives "a\nb\nc".
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

void ConsoleUi::message(const std::string& caption, const std::string& text, MessageKind kind) {
    ScriptedUi::message(caption, text, kind);
    err_ << consoleText(text) << std::endl;
}

void ConsoleUi::appendLog(const std::string& line) {
    ScriptedUi::appendLog(line);
    out_ << line << std::endl;
}

// The console cannot overwrite its earlier line, so the replacement is printed as a new one.
void ConsoleUi::replaceLastLog(const std::string& line) {
    ScriptedUi::replaceLastLog(line);
    out_ << line << std::endl;
}

void ConsoleUi::showSummary(const std::string& text) {
    ScriptedUi::showSummary(text);
    out_ << consoleText(text) << std::endl;
}

}  // namespace kvo::batch
