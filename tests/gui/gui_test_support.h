#pragma once
// Driving real windows from a QtTest: modal dialogs block in exec(), so a test queues what to do
// with the next modal window before it triggers it. The queued action runs from the event loop
// the dialog itself spins, as soon as that dialog is the active modal widget.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace kvo::gui::test {

// Runs `action` on the next modal widget of type T (QDialog, QMessageBox, a window class) that
// becomes active; polls every 20 ms and gives up after `timeoutMs` (the test then fails on
// whatever the dialog left behind, instead of hanging).
template <typename T = QWidget>
void whenModal(std::function<void(T*)> action, int timeoutMs = 10000) {
    auto timer = std::make_shared<QTimer>();
    auto waited = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer.get(), &QTimer::timeout, [timer, waited, action, timeoutMs]() {
        *waited += 20;
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            action(widget);
            return;
        }
        if (*waited >= timeoutMs)
            timer->stop();
    });
    timer->start();
}

}  // namespace kvo::gui::test
