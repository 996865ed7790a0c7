#include "gui/picture_taker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "gui/client_documents_window.h"
#include "gui/partner_search_window.h"
#include "gui/screenshots.h"
#include "gui/selection_window.h"
#include "gui/settings_dialog.h"

namespace kvo::gui {

namespace {

constexpr int kLookEveryMs = 50;
constexpr const char* kPictureTaken = "kvoPictureTaken";

// The picture names of the windows a run opens, by their class; message boxes by what they
// say.
QString baseName(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        return box->text().startsWith(QStringLiteral("Prenos podatkov je končan"))
                   ? QStringLiteral("povzetek")
                   : QStringLiteral("sporocilo");
    }
    if (qobject_cast<QFileDialog*>(window))
        return QStringLiteral("izbira_paketa");
    if (qobject_cast<ClientDocumentsWindow*>(window))
        return QStringLiteral("podatki_stranke");
    if (qobject_cast<Tfdodatno*>(window)) {
        const QString title = window->windowTitle();
        if (title.contains(QStringLiteral("izdanih faktur")))
            return QStringLiteral("tfdodatno_izdani");
        if (title.contains(QStringLiteral("prejetih faktur")))
            return QStringLiteral("tfdodatno_prejeti");
        return QStringLiteral("tfdodatno");
    }
    QString name = QString::fromLatin1(window->metaObject()->className());
    name = name.mid(name.lastIndexOf(':') + 1);
    return name.toLower();
}

// Clicks `button` once the present event handling is over, so a window it opens runs its own
// loop outside this one.
void clickLater(QAbstractButton* button) {
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

}  // namespace

PictureTaker::PictureTaker(ScreenshotSink& sink, std::filesystem::path package)
    : sink_(sink), package_(std::move(package)) {
    connect(&timer_, &QTimer::timeout, this, &PictureTaker::look);
    timer_.start(kLookEveryMs);
}

QString PictureTaker::nameFor(const QString& base) {
    const int n = ++used_[base];
    return n == 1 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
}

void PictureTaker::look() {
    QWidget* window = QApplication::activeModalWidget();
    // Each window is answered once each time it is the one in front (a selection window again
    // after its list of the client's documents is closed).
    if (!window || !window->isVisible() || window == answered_)
        return;
    if (!window->property(kPictureTaken).toBool()) {
        window->setProperty(kPictureTaken, true);
        sink_.save(window, nameFor(baseName(window)));
    }
    answered_ = window;
    answer(window);
}

void PictureTaker::answer(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        for (auto button : {QMessageBox::Yes, QMessageBox::Ok}) {
            if (QAbstractButton* b = box->button(button))
                return clickLater(b);
        }
        box->done(0);
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(window);
    if (!dialog)
        return;
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        files->selectFile(QString::fromStdString(package_.string()));
        QMetaObject::invokeMethod(files, &QDialog::accept, Qt::QueuedConnection);
        return;
    }
    if (auto* selection = qobject_cast<Tfdodatno*>(dialog)) {
        // The client's documents first, when the window offers them; then "V redu".
        auto* client = selection->findChild<QAbstractButton*>(QStringLiteral("PodatkiStranke"));
        if (client && client->isVisible() && !selection->property("clientShown").toBool()) {
            selection->setProperty("clientShown", true);
            return clickLater(client);
        }
    }
    // Lists looked at, a partner added as a new one, the settings left as they are; every
    // other window confirmed as proposed.
    const bool closeOnly = qobject_cast<ClientDocumentsWindow*>(dialog) ||
                           qobject_cast<TfIsciPopa*>(dialog) || qobject_cast<TFNast*>(dialog);
    QMetaObject::invokeMethod(dialog, closeOnly ? &QDialog::reject : &QDialog::accept,
                              Qt::QueuedConnection);
}

}  // namespace kvo::gui
