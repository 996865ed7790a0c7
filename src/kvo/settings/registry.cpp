/*
 * Keeps per-user integers either in a map or in one INI section. The file variant opens the file
 * afresh on every read and write and swallows every exception, so callers see only a value or
 * nothing.
 */
#include "kvo/settings/registry.h"

#include "kvo/settings/ini_file.h"

namespace kvo {

namespace {
constexpr std::string_view kKey = "Software\\Orven\\KVO";
}

std::optional<int> MemoryRegistry::readInt(std::string_view name) {
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void MemoryRegistry::writeInt(std::string_view name, int value) {
    values_[std::string(name)] = value;
}

FileRegistry::FileRegistry(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<int> FileRegistry::readInt(std::string_view name) {
    try {
        const IniFile file(file_);
        const auto text = file.read(kKey, name);
        if (!text)
            return std::nullopt;
        // A value that is present but not a number makes readInt give this default, which is then
        // reported as absent.
        constexpr int kAbsent = -0x7fffffff;
        const int value = file.readInt(kKey, name, kAbsent);
        if (value == kAbsent)
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void FileRegistry::writeInt(std::string_view name, int value) {
    try {
        std::error_code ec;
        // A failure here is only recorded in ec; the write that follows then fails and is caught
        // below.
        std::filesystem::create_directories(file_.parent_path(), ec);
        IniFile file(file_);
        file.writeInt(kKey, name, value);
    } catch (const std::exception&) {
        // A registry that cannot be written is ignored.
    }
}

void migrateDialogEnlargement(Registry& registry) {
    // Any stored value, 0 included, counts as present, so the old value is carried over at most
    // once.
    if (registry.readInt("PovecavaDialogov"))
        return;
    if (const auto old = registry.readInt("sc_povecava"))
        registry.writeInt("PovecavaDialogov", *old);
}

}  // namespace kvo
