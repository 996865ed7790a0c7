/*
 * Stores the program's integer values in QSettings. The default constructor uses the native
 * per-user store, and the other one uses a given INI file. A read answers nothing when the value
 * is absent or not a number, and each write is synced at once.
 */
#include "gui/qt_registry.h"

namespace kvo::gui {

namespace {
QString keyOf(std::string_view name) {
    // A string_view need not end in a null character, so its length is passed explicitly.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
}  // namespace

QtRegistry::QtRegistry()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Orven",
                                            "KVO")) {}

QtRegistry::QtRegistry(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<int> QtRegistry::readInt(std::string_view name) {
    const QVariant value = settings_->value(keyOf(name));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // A text that does not convert, such as "abc", gives nullopt and not 0.
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void QtRegistry::writeInt(std::string_view name, int value) {
    settings_->setValue(keyOf(name), value);
    // Syncs after every write, so the value reaches the store right away.
    settings_->sync();
}

}  // namespace kvo::gui
