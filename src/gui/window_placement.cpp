/*
 * Computes where a remembered window goes from plain monitor rectangles, and reads the live
 * screens into that form, primary first.
 */
#include "gui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace kvo::gui {

QRect placeAtSavedPosition(const QRect& frame, const QList<MonitorArea>& monitors) {
    if (monitors.isEmpty())
        return frame;
    QRect placed = frame;
    // The probe is the middle of the top edge, 10 pixels down: a frame at (100, 50) that is 780
    // wide gives (490, 60).
    const QPoint probe(frame.left() + frame.width() / 2, frame.top() + 10);
    const MonitorArea* holder = nullptr;
    for (const MonitorArea& m : monitors) {
        if (m.geometry.contains(probe)) {
            holder = &m;
            break;
        }
    }
    QRect work;
    if (holder) {
        work = holder->work;
    } else {
        work = monitors.front().work;
        placed.moveCenter(work.center());
    }
    // The right and bottom edges are pulled in first and the left and top last, so a frame larger
    // than the work area ends with its top-left corner on the work area's.
    if (placed.right() > work.right())
        placed.moveRight(work.right());
    if (placed.bottom() > work.bottom())
        placed.moveBottom(work.bottom());
    if (placed.left() < work.left())
        placed.moveLeft(work.left());
    if (placed.top() < work.top())
        placed.moveTop(work.top());
    return placed;
}

QList<MonitorArea> currentMonitors() {
    QList<MonitorArea> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        out.append({primary->geometry(), primary->availableGeometry()});
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s != primary)
            out.append({s->geometry(), s->availableGeometry()});
    }
    return out;
}

}  // namespace kvo::gui
