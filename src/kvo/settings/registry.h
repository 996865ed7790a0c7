#pragma once
// The handful of per-user values the program keeps outside its settings files (window position
// and enlargement). On the desktop they live in the user's registry hive; here the port hides
// where. Failures are never reported: a value that cannot be read is absent, a write that
// fails is dropped, as the program has always treated its registry.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kvo {

class Registry {
  public:
    virtual ~Registry() = default;
    virtual std::optional<int> readInt(std::string_view name) = 0;
    virtual void writeInt(std::string_view name, int value) = 0;
};

// Values held in memory only (tests, runs that must not touch the user's profile).
class MemoryRegistry : public Registry {
  public:
    std::optional<int> readInt(std::string_view name) override;
    void writeInt(std::string_view name, int value) override;

  private:
    std::map<std::string, int, std::less<>> values_;
};

// Values in an INI file, section "Software\Orven\KVO" (by default in the user's configuration
// folder: $XDG_CONFIG_HOME/kvo/registry.ini, else ~/.config/kvo/registry.ini; on Windows
// %APPDATA%\KVO\registry.ini). The default location is empty when the environment names none.
class FileRegistry : public Registry {
  public:
    explicit FileRegistry(std::filesystem::path file);
    static std::filesystem::path defaultLocation();

    std::optional<int> readInt(std::string_view name) override;
    void writeInt(std::string_view name, int value) override;

  private:
    std::filesystem::path file_;
};

// Older versions kept one enlargement for every window under "sc_povecava"; dialogs now keep
// theirs under "PovecavaDialogov". The first start of this version carries the old value over
// once, so the user's dialogs keep the size they had.
void migrateDialogEnlargement(Registry& registry);

}  // namespace kvo
