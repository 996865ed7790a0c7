#pragma once
// The cell editor a view has open on its current cell, ended from outside the view: buttons
// such as a grid's "✓", "✗" and "+" must end it themselves, because the view ends an editor
// only when the focus leaves it, which a button click does not do.

class QAbstractItemView;

namespace kvo::gui {

// Hands the open editor's text to the model and closes the editor; nothing when none is open.
void commitOpenEditor(QAbstractItemView* view);
// Closes the open editor without handing its text to the model; nothing when none is open.
void dropOpenEditor(QAbstractItemView* view);

}  // namespace kvo::gui
