#pragma once
// The navigator of the list windows: four buttons that move a grid to its first, previous,
// next and last row (object names "first", "prior", "next", "last"). The buttons are children
// of `parent`; the grid must outlive them.

class QHBoxLayout;
class QTableWidget;
class QWidget;

namespace kvo::gui {

QHBoxLayout* makeGridNavigator(QTableWidget* grid, QWidget* parent);

// Moves `grid` to `row`, clamped to its rows, keeping the current column; nothing on an empty
// grid.
void moveGridTo(QTableWidget* grid, int row);

}  // namespace kvo::gui
