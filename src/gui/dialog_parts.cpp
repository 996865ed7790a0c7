/*
 * Shared builders for dialog buttons and the delete question, so each window only supplies its own
 * captions and object names.
 */
#include "gui/dialog_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace kvo::gui {

std::pair<QPushButton*, QPushButton*> addConfirmButtons(QDialog* dialog, QBoxLayout* row,
                                                        const QString& confirmText,
                                                        const QString& cancelText,
                                                        const QString& confirmName,
                                                        const QString& cancelName) {
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(confirmName);
    // As the default button, it is pressed by Enter anywhere in the dialog.
    confirm->setDefault(true);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(cancelName);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The stretch comes before both buttons, so they sit at the right end of the row.
    row->addStretch();
    row->addWidget(confirm);
    row->addWidget(cancel);
    return {confirm, cancel};
}

QToolButton* folderBrowseButton(QWidget* parent, QLineEdit* folder) {
    auto* browse = new QToolButton(parent);
    // Every browse button gets the same object name, so a window should have at most one if it is
    // found by name.
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    browse->setText(QStringLiteral("..."));
    QObject::connect(browse, &QToolButton::clicked, parent, [parent, folder] {
        // A cancelled picker returns an empty string, which leaves the edit unchanged.
        const QString chosen = QFileDialog::getExistingDirectory(parent, {}, folder->text());
        if (!chosen.isEmpty())
            folder->setText(chosen);
    });
    return browse;
}

bool confirmDeleteRecord(QWidget* parent, const QString& caption) {
    // Only an explicit Yes counts; No or closing the box answers false.
    return QMessageBox::question(parent, caption, QStringLiteral("Izbrišem zapis?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace kvo::gui
