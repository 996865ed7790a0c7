/*
 * Builds the about dialog in code: a column of centred labels, two of which stay hidden until
 * Ctrl+A, and a default button that accepts. The constructor sizes the dialog to its contents,
 * then centres it on the primary screen. keyPressEvent closes the dialog on any key except Ctrl+A
 * and lone modifier keys, so the box closes at the first ordinary keystroke.
 */
#include "gui/about_box.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/povecava_okna.h"

#ifndef KVO_VERSION
// Without a KVO_VERSION from the build, version() reports "0.0.0".
#define KVO_VERSION "0.0.0"
#endif

namespace kvo::gui {

TfOProgramu::TfOProgramu(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("TfOProgramu");
    // The window has no frame, so a one-pixel border in the palette's mid colour outlines it. The
    // object name keeps this rule from reaching the child widgets.
    setStyleSheet("QDialog#TfOProgramu { border: 1px solid palette(mid); }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    auto* product = new QLabel("KVO", this);
    QFont big = product->font();
    // The product name is shown at twice the default point size, in bold.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);
    layout->addWidget(product);
    auto* title = new QLabel(QStringLiteral("Čarovnik za prenos podatkov"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* versionLabel = new QLabel("Verzija " + version(), this);
    versionLabel->setObjectName("lblVerzija");
    versionLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(versionLabel);
    auto* maker =
        new QLabel(QStringLiteral("Orven d.o.o.\nRačunovodski programi in storitve"), this);
    maker->setAlignment(Qt::AlignCenter);
    layout->addWidget(maker);
    hidden1_ = new QLabel(QStringLiteral("Prenos podatkov iz programa SELUN v VESTRAN"), this);
    hidden2_ = new QLabel(QStringLiteral("Podpora: podpora@orven.example"), this);
    // Both extra lines are added hidden, so adjustSize leaves room only for the visible labels.
    // keyPressEvent shows them and sizes again.
    for (QLabel* line : {hidden1_, hidden2_}) {
        line->setAlignment(Qt::AlignCenter);
        line->hide();
        layout->addWidget(line);
    }
    hidden1_->setObjectName("lblSkrita1");
    hidden2_->setObjectName("lblSkrita2");
    auto* ok = new QPushButton(QStringLiteral("V redu"), this);
    ok->setObjectName("bVredu");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    TPovecavaOkna::DodajPovecavo(this);
    // Sizing must come before centring, because the centre is taken from rect().
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TfOProgramu::version() {
    return QStringLiteral(KVO_VERSION);
}

void TfOProgramu::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl alone plus A counts. Ctrl+Shift+A reaches the switch below and closes the box.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        hidden1_->show();
        hidden2_->show();
        adjustSize();
        return;
    }
    // Modifier keys alone are part of a shortcut still being typed.
    switch (event->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return;
        default:
            accept();
    }
}

}  // namespace kvo::gui
