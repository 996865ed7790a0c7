/*
 * Scales a window and everything in it by a percentage from 100 to 200, and keeps the percentage
 * under a value name in the registry. Each attached object records every widget's and layout's
 * geometry, size limits, font, margins and spacing as they would be at 100 %. Every step then sets
 * them from those records, so rounding never adds up. One application-wide event filter per object
 * turns Ctrl+Shift wheel and key presses in the active window into steps. A step that changes the
 * size is stored and repeated on every other live object with the same name.
 */
#include "gui/povecava_okna.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QList>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "kvo/settings/registry.h"

namespace kvo::gui {

namespace {

// Stays null until setRegistry is called; reads then answer 100 and writes are dropped.
Registry* gRegistry = nullptr;

// Every live service object, so that one step reaches every open window sharing the name.
QList<TPovecavaOkna*>& liveObjects() {
    // The constructor adds each object and the destructor removes it, so the list holds only live
    // objects.
    static QList<TPovecavaOkna*> objects;
    return objects;
}

int omeji(int percent) {
    // A stored 250 becomes 200 and a stored 50 becomes 100.
    return std::clamp(percent, 100, 200);
}

// value × numerator / denominator, rounded to the nearest integer.
int mulDiv(int value, int numerator, int denominator) {
    // Multiplies in 64 bits so that a large size times 200 cannot overflow int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Rounds halves away from zero: 7 × 3 / 2 = 10.5, and (21 + 1) / 2 gives 11.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

int scaled(int value, double factor) {
    return static_cast<int>(std::lround(value * factor));
}

QSize scaledSize(QSize size, double factor) {
    // QWIDGETSIZE_MAX means no limit, so it is left as it is rather than scaled into a finite
    // size.
    auto dimension = [factor](int v) { return v >= QWIDGETSIZE_MAX ? v : scaled(v, factor); };
    return {dimension(size.width()), dimension(size.height())};
}

bool isShownAsNormal(const QWidget* form) {
    // Only a window in its normal state is fitted to the work area; a minimized, maximized or
    // full-screen one keeps its place.
    return !(form->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool hasHandle(const QWidget* widget) {
    return widget && widget->testAttribute(Qt::WA_WState_Created) && widget->windowHandle();
}

// The widgets the window scales: itself and its descendants, without other windows (a dialog
// parented to this window scales with its own service).
void collectWidgets(QWidget* widget, QList<QWidget*>& out) {
    // Visits depth first and records the window itself before its children.
    out.append(widget);
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget && !childWidget->isWindow())
            collectWidgets(childWidget, out);
    }
}

}  // namespace

void TPovecavaOkna::setRegistry(Registry* registry) {
    gRegistry = registry;
}

TPovecavaOkna::TPovecavaOkna(QWidget* form, const QString& name)
    : QObject(form), FForm(form), FIme(name.isEmpty() ? QString(kDefaultName) : name) {
    liveObjects().append(this);
    // The filter sees the events of every widget in the application, which is how key and wheel
    // presses on any child reach this object.
    if (qApp)
        qApp->installEventFilter(this);
}

TPovecavaOkna::~TPovecavaOkna() {
    liveObjects().removeOne(this);
}

TPovecavaOkna* TPovecavaOkna::DodajPovecavo(QWidget* form, const QString& name) {
    if (!form)
        return nullptr;
    auto* service = new TPovecavaOkna(form, name);
    const int stored = BeriPovecavo(service->FIme);
    // A hidden window is scaled only when it is first shown, in eventFilter; at 100 % nothing
    // needs to wait.
    if (form->isVisible())
        service->Povecaj(stored);
    else if (stored != 100)
        service->pendingStored_ = stored;
    return service;
}

int TPovecavaOkna::BeriPovecavo(const QString& name) {
    if (!gRegistry)
        return 100;
    const auto value = gRegistry->readInt(name.toStdString());
    // A value that is absent or not a number gives 100; any other value is clamped into 100..200.
    return value ? omeji(*value) : 100;
}

void TPovecavaOkna::ShraniPovecavo(const QString& name, int percent) {
    if (gRegistry)
        gRegistry->writeInt(name.toStdString(), percent);
}

bool TPovecavaOkna::Povecaj(int percent) {
    int target = omeji(percent);
    const QRect area = ObmocjeZaslona();
    const bool normal = isShownAsNormal(FForm);
    // Without a valid work area the requested step is taken as it is, unchecked.
    if (normal && area.isValid()) {
        const QSize size = FForm->frameGeometry().size();
        // Only a step upward is checked. From 100 toward 200 with a frame 800 wide on a work area
        // 1200 wide: 1600, 1520 and so on are too wide until 150 gives exactly 1200, so 150 is
        // used.
        while (FPovecava < target) {
            if (mulDiv(size.width(), target, FPovecava) > area.width() ||
                mulDiv(size.height(), target, FPovecava) > area.height()) {
                target -= 10;
            } else {
                break;
            }
        }
    }
    if (target == FPovecava)
        return false;
    // Stepping down can leave the target below the current percentage; clamping again keeps it
    // within 100..200.
    if (target < FPovecava)
        target = omeji(target);
    scaleTo(target);
    FPovecava = target;
    // While the stored percentage is applied at the first show, the window is not placed yet and
    // is left for Qt to centre.
    if (normal && !placing_ && area.isValid())
        keepInside(area);
    return true;
}

void TPovecavaOkna::rememberDesign() {
    // Turns present sizes back into 100 % sizes: at 150 %, a width of 300 becomes 200.
    const double toDesigned = 100.0 / FPovecava;
    QList<QWidget*> widgets;
    collectWidgets(FForm, widgets);
    // Drops records whose widget has been deleted, since its QPointer is then null.
    for (auto it = widgets_.begin(); it != widgets_.end();)
        it = it->widget ? std::next(it) : widgets_.erase(it);
    for (QWidget* widget : widgets) {
        // A widget already recorded keeps its first record; only widgets added since the last step
        // are measured, at their present size.
        if (widgets_.contains(widget))
            continue;
        DesignedWidget d;
        d.widget = widget;
        d.geometry =
            QRect(scaled(widget->x(), toDesigned), scaled(widget->y(), toDesigned),
                  scaled(widget->width(), toDesigned), scaled(widget->height(), toDesigned));
        d.minimum = scaledSize(widget->minimumSize(), toDesigned);
        d.maximum = scaledSize(widget->maximumSize(), toDesigned);
        const QFont font = widget->font();
        if (font.pointSizeF() > 0)
            d.pointSize = font.pointSizeF() * toDesigned;
        else
            d.pixelSize = scaled(font.pixelSize(), toDesigned);
        // Only the window and widgets with a font of their own get their font set again; the
        // others inherit the window's scaled font through Qt's font propagation.
        d.ownFont = widget == FForm || widget->testAttribute(Qt::WA_SetFont);
        widgets_.insert(widget, d);
    }
    for (auto it = layouts_.begin(); it != layouts_.end();)
        it = it->layout ? std::next(it) : layouts_.erase(it);
    for (QLayout* layout : FForm->findChildren<QLayout*>()) {
        // Skips layouts whose widget lies in another window, such as a child dialog, which its own
        // object scales.
        if (layouts_.contains(layout) || !layout->parentWidget() ||
            layout->parentWidget()->window() != FForm)
            continue;
        const QMargins m = layout->contentsMargins();
        DesignedLayout d;
        d.layout = layout;
        d.margins = QMargins(scaled(m.left(), toDesigned), scaled(m.top(), toDesigned),
                             scaled(m.right(), toDesigned), scaled(m.bottom(), toDesigned));
        d.spacing = layout->spacing() >= 0 ? scaled(layout->spacing(), toDesigned) : -1;
        layouts_.insert(layout, d);
    }
    if (lastSize_ != FForm->size() || !designedSize_.isValid()) {
        // First step, or the user has resized the window since: its present size is the base.
        designedSize_ = scaledSize(FForm->size(), toDesigned);
    }
}

void TPovecavaOkna::scaleTo(int percent) {
    rememberDesign();
    const double factor = percent / 100.0;
    const bool updates = FForm->updatesEnabled();
    // Turned off so the many geometry and font changes give one repaint at the end; the earlier
    // state is put back afterwards.
    FForm->setUpdatesEnabled(false);

    for (const DesignedWidget& d : std::as_const(widgets_)) {
        QWidget* widget = d.widget;
        if (!widget)
            continue;
        if (d.ownFont) {
            QFont font = widget->font();
            if (d.pointSize > 0)
                font.setPointSizeF(d.pointSize * factor);
            else if (d.pixelSize > 0)
                font.setPixelSize(std::max(1, scaled(d.pixelSize, factor)));
            widget->setFont(font);
        }
        if (widget == FForm) {
            // A window with a layout takes its limits from the layout; only a fixed size or
            // the limits of a window without one are scaled.
            const bool fixed = d.minimum == d.maximum;
            if (fixed || !widget->layout()) {
                widget->setMinimumSize(scaledSize(d.minimum, factor));
                widget->setMaximumSize(scaledSize(d.maximum, factor));
            }
            continue;
        }
        // A minimum of 0×0 and a maximum of QWIDGETSIZE_MAX are the defaults and are left alone,
        // so an unlimited widget stays unlimited.
        if (d.minimum != QSize(0, 0))
            widget->setMinimumSize(scaledSize(d.minimum, factor));
        if (d.maximum != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
            widget->setMaximumSize(scaledSize(d.maximum, factor));
        // Widgets in a layout are placed again by it; the others keep their designed place.
        widget->setGeometry(QRect(scaled(d.geometry.x(), factor), scaled(d.geometry.y(), factor),
                                  scaled(d.geometry.width(), factor),
                                  scaled(d.geometry.height(), factor)));
    }
    for (const DesignedLayout& d : std::as_const(layouts_)) {
        if (!d.layout)
            continue;
        d.layout->setContentsMargins(
            scaled(d.margins.left(), factor), scaled(d.margins.top(), factor),
            scaled(d.margins.right(), factor), scaled(d.margins.bottom(), factor));
        if (d.spacing >= 0)
            d.layout->setSpacing(scaled(d.spacing, factor));
    }
    if (QLayout* layout = FForm->layout()) {
        // The limits must follow the new fonts before the window is resized, or a smaller
        // step would be held at the old minimum.
        layout->invalidate();
        layout->activate();
    }
    // Qt may hold the size within the window's limits, so lastSize_ takes the real size
    // afterwards.
    FForm->resize(scaledSize(designedSize_, factor));
    // Compared in rememberDesign: a different size at the next step means the user resized the
    // window, and that size becomes the new base.
    lastSize_ = FForm->size();
    FForm->setUpdatesEnabled(updates);
}

void TPovecavaOkna::keepInside(const QRect& area) {
    const QRect frame = FForm->frameGeometry();
    int x = frame.x();
    int y = frame.y();
    // Moves the window left, then up, so its far edges meet the work area's. With an area starting
    // at 0 and 1920 wide, a frame at x 1500 and 600 wide moves to 1320.
    if (x + frame.width() > area.x() + area.width())
        x = area.x() + area.width() - frame.width();
    if (y + frame.height() > area.y() + area.height())
        y = area.y() + area.height() - frame.height();
    // Applied last, so a window larger than the work area keeps its top-left corner, and with it
    // the title bar, on screen.
    x = std::max(x, area.x());
    y = std::max(y, area.y());
    if (x != frame.x() || y != frame.y())
        FForm->move(x, y);
}

QRect TPovecavaOkna::ObmocjeZaslona() const {
    QScreen* screen = nullptr;
    // A window that already has a native window knows its screen; otherwise the screen it will
    // most likely appear on is guessed.
    if (hasHandle(FForm)) {
        screen = FForm->windowHandle()->screen();
    } else {
        // An explicit position counts only when the window was moved on purpose.
        if (FForm->testAttribute(Qt::WA_Moved))
            screen = QGuiApplication::screenAt(FForm->geometry().center());
        QWidget* owner = FForm->parentWidget() ? FForm->parentWidget()->window() : nullptr;
        if (!screen && hasHandle(owner))
            screen = owner->windowHandle()->screen();
        QWidget* active = QApplication::activeWindow();
        if (!screen && active != FForm && hasHandle(active))
            screen = active->windowHandle()->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // When there is no screen at all the rectangle is invalid, and Povecaj then skips fitting and
    // placing.
    return screen ? screen->availableGeometry() : QRect();
}

int TPovecavaOkna::targetOf(QEvent* event) const {
    // Only Wheel and KeyPress events reach this method, and both derive from QInputEvent, so the
    // casts hold.
    const auto* input = static_cast<QInputEvent*>(event);
    const auto both = Qt::ControlModifier | Qt::ShiftModifier;
    // Ctrl alone or Shift alone is not enough; both must be held.
    if ((input->modifiers() & both) != both)
        return 0;
    if (event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // Some platforms turn a wheel with Shift into a horizontal one.
        const int distance = delta.y() != 0 ? delta.y() : delta.x();
        // A positive turn enlarges by 10; any other value of distance shrinks by 10.
        return distance > 0 ? FPovecava + 10 : FPovecava - 10;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_0:
        case Qt::Key_ParenRight:  // '0' with Shift on many layouts
            return 100;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return FPovecava + 10;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return FPovecava - 10;
        default:
            return 0;
    }
}

bool TPovecavaOkna::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Comes before the key check because Show events also pass through the application-wide
    // filter.
    if (type == QEvent::Show && watched == FForm && pendingStored_ != 0) {
        // Laid out but not yet placed: the window then centres itself at its new size.
        const int stored = pendingStored_;
        pendingStored_ = 0;
        placing_ = true;
        Povecaj(stored);
        placing_ = false;
        // Returns false so the window is shown as usual after scaling.
        return false;
    }
    if (type != QEvent::Wheel && type != QEvent::KeyPress)
        return false;
    // Events of widgets in other windows belong to those windows' objects.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != FForm)
        return false;
    // Every object sees every event, so only the one whose window is active acts; the others let
    // the event pass.
    if (!FForm->isVisible() || QApplication::activeWindow() != FForm)
        return false;
    const int target = targetOf(event);
    if (target == 0)
        return false;
    if (Povecaj(target)) {
        ShraniPovecavo(FIme, FPovecava);
        // Iterates over a copy and checks each object is still live, since scaling another window
        // could delete objects.
        const QList<TPovecavaOkna*> others = liveObjects();
        for (TPovecavaOkna* other : others) {
            if (other != this && liveObjects().contains(other) &&
                other->FIme.compare(FIme, Qt::CaseInsensitive) == 0) {
                other->Povecaj(FPovecava);
            }
        }
    }
    // A Ctrl+Shift step is consumed even when the size did not change, so the wheel does not also
    // scroll the widget under it.
    return true;
}

}  // namespace kvo::gui
