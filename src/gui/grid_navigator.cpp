/*
 * Builds the four navigation buttons for a grid and routes each click through moveGridTo, which
 * clamps the target row. For example, with five rows and the cursor on the last, "next" asks for
 * row 5 and stays on row 4.
 */
#include "gui/grid_navigator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <climits>

namespace kvo::gui {

void moveGridTo(QTableWidget* grid, int row) {
    if (grid->rowCount() == 0)
        return;
    // currentColumn() is -1 when no cell is current, so max(…, 0) falls back to the first column.
    grid->setCurrentCell(std::clamp(row, 0, grid->rowCount() - 1),
                         std::max(grid->currentColumn(), 0));
}

QHBoxLayout* makeGridNavigator(QTableWidget* grid, QWidget* parent) {
    auto* navigator = new QHBoxLayout;
    const struct {
        const char* name;
        const char* text;
        // The sentinels let one table describe both the absolute and the relative moves.
        int step;  // INT_MIN: the first row, INT_MAX: the last, otherwise relative
    } buttons[] = {
        {"first", "|<", INT_MIN}, {"prior", "<", -1}, {"next", ">", 1}, {"last", ">|", INT_MAX}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), parent);
        button->setObjectName(QString::fromLatin1(b.name));
        // Without this, Enter in a dialog could press a navigator button instead of the dialog's
        // own default.
        button->setAutoDefault(false);
        const int step = b.step;
        QObject::connect(button, &QPushButton::clicked, grid, [grid, step] {
            if (step == INT_MIN)
                moveGridTo(grid, 0);
            else if (step == INT_MAX)
                moveGridTo(grid, grid->rowCount() - 1);
            else
                moveGridTo(grid, grid->currentRow() + step);
        });
        navigator->addWidget(button);
    }
    navigator->addStretch();
    return navigator;
}

}  // namespace kvo::gui
