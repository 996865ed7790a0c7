#pragma once
// Where the wizard opens at a remembered position: on the monitor that holds a point near the
// middle of its top edge, else centred on the primary monitor, and always inside that
// monitor's work area.

#include <QList>
#include <QRect>

namespace kvo::gui {

struct MonitorArea {
    QRect geometry;  // the whole monitor
    QRect work;      // without the task bar and docks
};

// `frame`: the window at the saved left/top with its size. `monitors[0]` is the primary one;
// an empty list leaves the frame where it is.
QRect placeAtSavedPosition(const QRect& frame, const QList<MonitorArea>& monitors);

// The monitors of the running session, the primary first.
QList<MonitorArea> currentMonitors();

}  // namespace kvo::gui
