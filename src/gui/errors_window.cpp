#include "gui/errors_window.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/povecava_okna.h"

namespace kvo::gui {

// Shows the import's error lines in one read-only, unwrapped, fixed-pitch text with a single close
// button that accepts the dialog.
TfPrikazNapak::TfPrikazNapak(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Napake pri uvozu podatkov"));
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Memo1"));
    text->setReadOnly(true);
    // Without wrapping, each problem stays on one visual line, and long lines scroll sideways.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Consolas"));
    // The style hint lets Qt pick another fixed-pitch font when Consolas is not installed.
    font.setStyleHint(QFont::Monospace);
    text->setFont(font);
    QStringList shown;
    for (const std::string& line : lines)
        shown << QString::fromStdString(line);
    // Joining with newlines gives one text line per entry of `lines`, in their order.
    text->setPlainText(shown.join(QChar('\n')));

    auto* close = new QPushButton(QStringLiteral("&Zapri"), this);
    close->setObjectName(QStringLiteral("Zapri"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &TfPrikazNapak::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    resize(760, 420);
    TPovecavaOkna::DodajPovecavo(this);
}

}  // namespace kvo::gui
