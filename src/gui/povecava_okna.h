#pragma once
// The window-enlargement service: every window of the program attaches one TPovecavaOkna, which
// scales the window in 10 % steps on Ctrl+Shift with the mouse wheel or the keys, keeps it inside
// the monitor's work area, remembers the percentage under a value name of the program's settings
// and applies a change to every open window that shares the name. The window owns its object
// (a child QObject), so it dies with the window.

#include <QObject>
#include <QRect>
#include <QString>

class QSettings;
class QWidget;

namespace kvo::gui {

class TPovecavaOkna : public QObject {
    Q_OBJECT
  public:
    // The value name dialogs share; the wizard window uses "sc_povecava".
    static constexpr const char* kDefaultName = "PovecavaDialogov";

    // Attaches the service to `form` under `name` (empty: the default name) and applies the
    // stored percentage. A null window does nothing. Answers the attached object.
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

  private:
    TPovecavaOkna(QWidget* form, const QString& name);

    QWidget* FForm;
    QString FIme;
    int FPovecava = 100;
};

}  // namespace kvo::gui
