#pragma once
// The Ui port on the screen: message boxes and questions as modal Qt dialogs, the run log and
// progress in the wizard's widgets, and every dialog of the import as its window. The wizard
// owns the QtUi and the widgets it points at; the dialogs live only while they are answered.

#include <QPointer>

#include "kvo/ui/ui.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

namespace kvo::gui {

struct GuiSession;

class QtUi : public Ui {
  public:
    // `owner`: the window the dialogs are modal to (null: application-modal). `session`: what
    // the dialogs that read the books need (null: those dialogs answer as without a screen).
    explicit QtUi(QWidget* owner = nullptr, GuiSession* session = nullptr)
        : owner_(owner), session_(session) {}

    // The widgets that show the run: the run-log text, the progress bar, the status label. Any
    // of them may be null; the calls that need it then do nothing.
    void attachRunView(QPlainTextEdit* log, QProgressBar* progress, QLabel* status);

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
    void processEvents() override;

    bool chooseSelection(SelectionWindow& window) override;
    bool chooseStatements(StatementSelection& selection) override;
    std::optional<std::string> searchPartner(const PartnerSearch& search) override;
    bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) override;
    void editSettings() override;
    void showErrors(const std::vector<std::string>& lines) override;
    void showSummary(const std::string& text) override;

  private:
    QWidget* owner_;
    GuiSession* session_;
    QPointer<QPlainTextEdit> log_;
    QPointer<QProgressBar> progress_;
    QPointer<QLabel> status_;
    int progressShift_ = 0;
};

// A text of the core (UTF-8, "\r" or "\r\n" as line breaks) as a Qt string with "\n" breaks.
QString toDisplayText(const std::string& text);

}  // namespace kvo::gui
