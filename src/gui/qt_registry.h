#pragma once
// The per-user registry values of the desktop program through QSettings, organisation "Orven",
// application "KVO": on Windows the current user's key Software\Orven\KVO, elsewhere the
// user's configuration folder (Orven/KVO.conf). Failures are silent, as the port asks.

#include <QSettings>
#include <memory>

#include "kvo/settings/registry.h"

namespace kvo::gui {

class QtRegistry : public Registry {
  public:
    QtRegistry();
    // Values in an INI file of its own (tests).
    explicit QtRegistry(const QString& iniFile);

    std::optional<int> readInt(std::string_view name) override;
    void writeInt(std::string_view name, int value) override;

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kvo::gui
