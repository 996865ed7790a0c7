#pragma once
// Small pieces several windows are built from, so each window says only what is its own.

#include <QString>
#include <utility>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace kvo::gui {

// The confirm and cancel buttons at the right end of `row`: the first is the default button and
// accepts `dialog`, the second rejects it. Answers both, for the window to adjust.
std::pair<QPushButton*, QPushButton*> addConfirmButtons(
    QDialog* dialog, QBoxLayout* row, const QString& confirmText = QStringLiteral("&V redu"),
    const QString& cancelText = QStringLiteral("&Preklic"),
    const QString& confirmName = QStringLiteral("VRedu"),
    const QString& cancelName = QStringLiteral("Preklic"));

// The "..." button beside a folder edit: a folder picker that starts at the edit's folder and,
// when confirmed, puts the chosen folder into the edit.
QToolButton* folderBrowseButton(QWidget* parent, QLineEdit* folder);

// The grids' question before a record is deleted; true for "Yes".
bool confirmDeleteRecord(QWidget* parent, const QString& caption);

}  // namespace kvo::gui
