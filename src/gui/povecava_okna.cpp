#include "gui/povecava_okna.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kvo::gui {

TPovecavaOkna::TPovecavaOkna(QWidget* form, const QString& name)
    : QObject(form), FForm(form), FIme(name.isEmpty() ? QString(kDefaultName) : name) {}

TPovecavaOkna* TPovecavaOkna::DodajPovecavo(QWidget* form, const QString& name) {
    if (!form)
        return nullptr;
    return new TPovecavaOkna(form, name);
}

int TPovecavaOkna::BeriPovecavo(const QString&) {
    return 100;
}

void TPovecavaOkna::ShraniPovecavo(const QString&, int) {}

bool TPovecavaOkna::Povecaj(int) {
    return false;
}

QRect TPovecavaOkna::ObmocjeZaslona() const {
    const QScreen* screen = FForm->screen() ? FForm->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace kvo::gui
