/*
 * Carries out the Ui calls on the screen. Messages and questions become modal message boxes owned
 * by owner_, and the archive choice becomes a file dialog. Log, progress and status calls go to
 * the widgets given to attachRunView, and each does nothing while its widget is missing. The
 * import windows are opened through their functions. Those that need a session fall back to the
 * base Ui behaviour when none was given.
 */
#include "gui/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "gui/conversion_windows.h"
#include "gui/import_windows.h"
#include "gui/settings_windows.h"

namespace kvo::gui {

namespace {

QString captionOrTitle(const std::string& caption) {
    // An empty caption shows the application's name as the title.
    return caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption);
}

// The user follows the run at its newest line, wherever the log stood before (a log filled
// while hidden, or scrolled up by the user, would otherwise stay on old lines).
void showLastLine(QPlainTextEdit& log) {
    // Moving the cursor alone might not reach the bottom, so the scroll bar is also set to its
    // maximum.
    log.moveCursor(QTextCursor::End);
    log.verticalScrollBar()->setValue(log.verticalScrollBar()->maximum());
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Plain:
            break;
    }
    // Plain, and any kind not listed, shows no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

QString toDisplayText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Pairs go first; otherwise "\r\n" would turn into two breaks. "a\r\nb\rc" becomes "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QChar('\r'), QChar('\n'));
    return shown;
}

void QtUi::attachRunView(QPlainTextEdit* log, QProgressBar* progress, QLabel* status) {
    log_ = log;
    progress_ = progress;
    status_ = status;
}

void QtUi::message(const std::string& caption, const std::string& text, MessageKind kind) {
    QMessageBox box(iconOf(kind), captionOrTitle(caption), toDisplayText(text), QMessageBox::Ok,
                    owner_);
    box.exec();
}

bool QtUi::askYesNo(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, captionOrTitle(caption), toDisplayText(text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    return box.exec() == QMessageBox::Yes;
}

bool QtUi::askOkCancel(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, captionOrTitle(caption), toDisplayText(text),
                    QMessageBox::Ok | QMessageBox::Cancel, owner_);
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::filesystem::path> QtUi::chooseArchive(const ArchiveChoice& choice) {
    // "ZIP datoteka|*.ZIP" becomes Qt's "ZIP datoteka (*.ZIP)".
    QString filter = QString::fromStdString(choice.filter);
    // Only the first '|' splits the text; a filter without one is passed on unchanged.
    if (const auto bar = filter.indexOf('|'); bar >= 0)
        filter = filter.left(bar) + " (" + filter.mid(bar + 1) + ")";
    QFileDialog dialog(owner_, QString(), QString::fromStdString(choice.startFolder.string()),
                       filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(QString::fromStdString(choice.proposedName));
    // Cancelling, or accepting with nothing selected, answers nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::size_t> QtUi::chooseSourceLocation(const std::vector<std::string>& entries) {
    return chooseSourceLocationWindow(owner_, entries);
}

void QtUi::showRunLog() {
    if (log_)
        log_->show();
}

void QtUi::appendLog(const std::string& line) {
    if (!log_)
        return;
    log_->appendPlainText(QString::fromStdString(line));
    showLastLine(*log_);
}

void QtUi::replaceLastLog(const std::string& line) {
    if (!log_)
        return;
    // The cursor starts at the beginning of the last line and selects to its end; inserting then
    // replaces that line's text.
    QTextCursor cursor(log_->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromStdString(line));
    showLastLine(*log_);
}

void QtUi::setProgressVisible(bool visible) {
    if (progress_)
        progress_->setVisible(visible);
}

void QtUi::setProgressMaximum(std::int64_t maximum) {
    // QProgressBar counts in int: byte counts of large files are shown in scaled units.
    progressShift_ = 0;
    // Shifts until the value fits an int: 5,000,000,000 needs a shift of 2 and shows as
    // 1,250,000,000.
    while ((maximum >> progressShift_) > INT32_MAX)
        ++progressShift_;
    if (progress_)
        progress_->setMaximum(static_cast<int>(maximum >> progressShift_));
}

void QtUi::setProgressPosition(std::int64_t position) {
    if (progress_)
        progress_->setValue(static_cast<int>(position >> progressShift_));
}

void QtUi::setStatusText(const std::string& text) {
    if (status_)
        status_->setText(QString::fromStdString(text));
}

void QtUi::processEvents() {
    // Lets the windows repaint and handle input between steps of work that runs on this thread.
    QApplication::processEvents();
}

bool QtUi::chooseSelection(SelectionWindow& window) {
    // Without a session the base Ui answers, as it would without a screen.
    return session_ ? chooseSelectionWindow(owner_, *session_, window)
                    : Ui::chooseSelection(window);
}

bool QtUi::chooseStatements(StatementSelection& selection) {
    return chooseStatementsWindow(owner_, selection);
}

std::optional<std::string> QtUi::searchPartner(const PartnerSearch& search) {
    return session_ ? searchPartnerWindow(owner_, *session_, search) : Ui::searchPartner(search);
}

bool QtUi::editTransactionTypes(std::vector<TransactionTypeRow>& rows) {
    return session_ ? editTransactionTypesWindow(owner_, *session_, rows)
                    : Ui::editTransactionTypes(rows);
}

void QtUi::editSettings() {
    // Without a session there is nothing to edit, and the call does nothing.
    if (session_)
        openSettingsDialog(owner_, *session_);
}

void QtUi::showErrors(const std::vector<std::string>& lines) {
    showErrorsWindow(owner_, lines);
}

void QtUi::showSummary(const std::string& text) {
    showSummaryWindow(owner_, text);
}

}  // namespace kvo::gui
