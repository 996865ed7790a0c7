#pragma once
// The port through which the core talks to the user. The Qt program implements it with modal
// dialogs and the wizard's run-log view; ScriptedUi implements it for tests and kvo-batch.
// Every call happens on the one user-interface thread, and every call may block until the user
// answers. Texts are UTF-8; "\r" and "\n" inside a text are line breaks as the user sees them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvo {

// The icon of a message box. Plain is the program's ordinary message without an icon.
enum class MessageKind { Plain, Information, Warning, Error };

// What the archive file dialog starts with.
struct ArchiveChoice {
    std::filesystem::path startFolder;  // the folder the dialog opens in
    std::string proposedName;           // the file name filled in
    std::string filter;                 // "ZIP datoteka|*.ZIP": description and pattern
    std::string defaultExtension;       // "*.ZIP"
};

class Ui {
  public:
    virtual ~Ui() = default;

    // A modal message. An empty caption means the program's own title.
    virtual void message(const std::string& caption, const std::string& text, MessageKind kind) = 0;
    // Modal questions; they answer true for Yes or OK.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    virtual bool askOkCancel(const std::string& caption, const std::string& text) = 0;
    // The file-open dialog for the package archive; nullopt when the user cancels.
    virtual std::optional<std::filesystem::path> chooseArchive(const ArchiveChoice& choice) = 0;
    // The source-location choice: `entries` are the stored location entries ("ID,name,diff"),
    // listed as they are, the first one selected. Answers the index of the entry confirmed with
    // "V redu", or nullopt when the window was closed otherwise. A window without a screen
    // answers nullopt, as closing it would.
    virtual std::optional<std::size_t> chooseSourceLocation(
        const std::vector<std::string>& entries) {
        (void)entries;
        return std::nullopt;
    }

    // The run log as the user sees it: brings it into view, adds a line at its end, or replaces
    // its last line (progress counters on one line).
    virtual void showRunLog() = 0;
    virtual void appendLog(const std::string& line) = 0;
    virtual void replaceLastLog(const std::string& line) = 0;

    // The progress bar: hidden or shown, its maximum and its position (byte or record counts).
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;

    // The status label (the name of the table being worked on).
    virtual void setStatusText(const std::string& text) = 0;

    // Lets the window repaint during a long step; never re-enters the core.
    virtual void processEvents() = 0;
};

}  // namespace kvo
