#pragma once
// The window-enlargement service: every window of the program attaches one TPovecavaOkna, which
// scales the window in 10 % steps on Ctrl+Shift with the mouse wheel or the keys, keeps it inside
// the monitor's work area, remembers the percentage under a value name of the program's settings
// and applies a change to every open window that shares the name. The window owns its object
// (a child QObject), so it dies with the window. The registry the values go to belongs to the
// program entry, which hands it over with setRegistry before any window exists.

#include <QHash>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QLayout;
class QWidget;

namespace kvo {
class Registry;
}

namespace kvo::gui {

class TPovecavaOkna : public QObject {
    Q_OBJECT
  public:
    // The value name dialogs share; the wizard window uses "sc_povecava".
    static constexpr const char* kDefaultName = "PovecavaDialogov";

    // Where the percentages are read and stored; null (the default) keeps every window at 100 %
    // and stores nothing. Not owned.
    static void setRegistry(Registry* registry);

    // Attaches the service to `form` under `name` (empty: the default name) and applies the
    // stored percentage (at once for a visible window, else when it is first shown, so that it
    // is laid out and placed as designed first). A null window does nothing. Answers the
    // attached object.
    static TPovecavaOkna* DodajPovecavo(QWidget* form, const QString& name = {});

    // The stored percentage of `name`, clamped to 100..200; 100 when absent or unreadable.
    static int BeriPovecavo(const QString& name);
    static void ShraniPovecavo(const QString& name, int percent);

    // Scales the window to `percent` (clamped, lowered in 10 % steps until it fits the work
    // area); true when the size changed.
    bool Povecaj(int percent);
    int povecava() const { return FPovecava; }
    const QString& ime() const { return FIme; }
    // The work area of the monitor that shows (or will show) the window.
    QRect ObmocjeZaslona() const;

    ~TPovecavaOkna() override;

  protected:
    // The Ctrl+Shift wheel and keys of the whole application, acted on while this window is
    // the active one; and the first show of the window, when a stored percentage waits.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What a widget or layout looked like at 100 %, so that every step scales from there and
    // repeated steps do not add up rounding errors.
    struct DesignedWidget {
        QPointer<QWidget> widget;
        QRect geometry;
        QSize minimum;
        QSize maximum;
        qreal pointSize = -1;
        int pixelSize = -1;
        bool ownFont = false;
    };
    struct DesignedLayout {
        QPointer<QLayout> layout;
        QMargins margins;
        int spacing = -1;
    };

    TPovecavaOkna(QWidget* form, const QString& name);
    // Ctrl+Shift wheel or key → the percentage asked for; 0 when the event is not ours.
    int targetOf(QEvent* event) const;
    void rememberDesign();
    void scaleTo(int percent);
    void keepInside(const QRect& area);

    QWidget* FForm;
    QString FIme;
    int FPovecava = 100;
    int pendingStored_ = 0;  // stored percentage waiting for the first show
    bool placing_ = false;   // applying the stored percentage before the window is placed
    QSize lastSize_;         // the window's size as the last step left it
    QSize designedSize_;
    QHash<QWidget*, DesignedWidget> widgets_;
    QHash<QLayout*, DesignedLayout> layouts_;
};

}  // namespace kvo::gui
