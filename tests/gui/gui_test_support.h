#pragma once
// Driving real windows from a QtTest: modal dialogs block in exec(), so a test queues what to do
// with the next modal window before it triggers it. The queued action runs from the event loop
// the dialog itself spins, as soon as that dialog is the active modal widget.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kvo::gui::test {

// Runs `action` on the next modal widget of type T (QDialog, QMessageBox, a window class) that
// becomes active; polls every 20 ms and gives up after `timeoutMs` (the test then fails on
// whatever the dialog left behind, instead of hanging).
template <typename T = QWidget>
void whenModal(std::function<void(T*)> action, int timeoutMs = 10000) {
    // Owned by the application, so a timer still waiting when the test ends goes with it.
    auto* timer = new QTimer(QApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, action = std::move(action), timeoutMs, waited = 0]() mutable {
                         waited += 20;
                         auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
                         if (widget || waited >= timeoutMs) {
                             timer->stop();
                             timer->deleteLater();
                         }
                         if (widget)
                             action(widget);
                     });
    timer->start(20);
}

}  // namespace kvo::gui::test

namespace kvo::gui::test {

// Answers every modal window that becomes active, for as long as it lives: a run opens many
// windows in an order the test need not spell out. `answer` gets each window once and must
// close it (or leave it to be offered again on the next poll).
class ModalAnswerer {
  public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer)]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == busy_)
                return;
            busy_ = modal;
            answer(modal);
            busy_ = nullptr;
        });
        timer_.start(20);
    }

  private:
    QTimer timer_;
    QWidget* busy_ = nullptr;
};

}  // namespace kvo::gui::test
