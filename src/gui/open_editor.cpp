#include "gui/open_editor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace kvo::gui {

namespace {

// The view's editor of its current cell, with the delegate that made it.
struct OpenEditor {
    QWidget* widget = nullptr;
    QAbstractItemDelegate* delegate = nullptr;
};

OpenEditor openEditor(QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return {};
    return {view->indexWidget(current), view->itemDelegateForIndex(current)};
}

}  // namespace

// The delegate's signals are the path every editor takes to its view; going through them
// leaves the view's own bookkeeping of open editors right.
void commitOpenEditor(QAbstractItemView* view) {
    const OpenEditor editor = openEditor(view);
    if (!editor.widget || !editor.delegate)
        return;
    emit editor.delegate->commitData(editor.widget);
    emit editor.delegate->closeEditor(editor.widget, QAbstractItemDelegate::NoHint);
}

void dropOpenEditor(QAbstractItemView* view) {
    const OpenEditor editor = openEditor(view);
    if (!editor.widget || !editor.delegate)
        return;
    emit editor.delegate->closeEditor(editor.widget, QAbstractItemDelegate::RevertModelCache);
}

}  // namespace kvo::gui
