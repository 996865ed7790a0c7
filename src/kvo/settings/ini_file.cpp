/*
 * Binds an IniDocument to a file on an xbase::FileSystem, read once at construction; a missing
 * file gives an empty document. Reads go to the document in memory, with the caller's default for
 * a missing or unreadable value. Every change passes through change(), which with autoSave_ on
 * first re-reads the file, so edits other writers saved are kept, then saves. A save writes a
 * temporary beside the file under a lock and renames it over the target, and removeLeftTemporaries
 * clears temporaries no writer still holds.
 */
#include "kvo/settings/ini_file.h"

#include <random>
#include <stdexcept>

#include "kvo/settings/ini_values.h"
#include "xbase/error.h"
#include "xbase/io/case_blind.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

// A name no other writer of the same folder picks at the same moment.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix.push_back(kHex[random() % 16]);
    std::filesystem::path tmp = target;
    tmp += "." + suffix + ".tmp";
    return tmp;
}

constexpr std::uint64_t kTemporaryOwnerLock = 0x10000000000ull;

}  // namespace

// A temporary whose lock can still be taken has no living writer and is removed, while one another
// writer holds is skipped. An unlistable folder or an error on one file is passed over.
void removeLeftTemporaries(xbase::FileSystem& fs, const std::filesystem::path& path) {
    // A bare file name has an empty parent, which stands for the current folder.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::vector<std::string> names;
    try {
        names = fs.list(folder);
    } catch (const xbase::Error&) {
        return;
    }
    const std::string prefix = xbase::utf8Of(path.filename()) + ".";
    for (const std::string& name : names) {
        // "<file name>.<8 hex digits>.tmp", the name compared case-blind.
        if (name.size() != prefix.size() + 12 || name.substr(name.size() - 4) != ".tmp" ||
            !xbase::sameNameIgnoringCase(name.substr(0, prefix.size()), prefix))
            continue;
        try {
            auto file = fs.open(folder / xbase::pathFromUtf8(name), xbase::OpenMode::ReadWrite);
            if (!file->tryLock(kTemporaryOwnerLock, 1, true))
                continue;
            file.reset();
            fs.remove(folder / xbase::pathFromUtf8(name));
        } catch (const xbase::Error&) {
        }
    }
}

// load() uses fs_ and path_, so both must be declared before doc_ for this initialisation to see
// them.
IniFile::IniFile(xbase::FileSystem& fs, std::filesystem::path path)
    : fs_(fs), path_(std::move(path)), doc_(load()) {}

IniFile::IniFile(std::filesystem::path path)
    : IniFile(xbase::FileSystem::native(), std::move(path)) {}

std::string IniFile::load() const {
    const auto found = fs_.find(path_);
    if (!found)
        return {};
    auto file = fs_.open(*found, xbase::OpenMode::ReadOnly);
    const std::uint64_t size = file->size();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The buffer is cut to the bytes actually read.
    bytes.resize(file->readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

void IniFile::reload() {
    doc_ = IniDocument(load());
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    return doc_.value(section, key);
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    auto v = doc_.value(section, key);
    return v ? std::move(*v) : std::string(def);
}

int IniFile::readInt(std::string_view section, std::string_view key, int def) const {
    const auto v = doc_.value(section, key);
    const auto n = v ? parseIniInt(*v) : std::nullopt;
    return n.value_or(def);
}

// Any non-zero integer reads as true, and a value that is not an integer gives def.
bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInt(section, key, def ? 1 : 0) != 0;
}

xbase::Date IniFile::readDate(std::string_view section, std::string_view key,
                              xbase::Date def) const {
    const auto v = doc_.value(section, key);
    const auto d = v ? parseIniDate(*v) : std::nullopt;
    return d.value_or(def);
}

// The change is made on a copy and committed only when it succeeds, so an invalid name or value
// leaves doc_ as it was. The std::invalid_argument is rethrown as xbase::Error carrying the file's
// path.
template <typename Change>
void IniFile::change(Change&& apply) {
    IniDocument next = autoSave_ ? IniDocument(load()) : doc_;
    try {
        apply(next);
    } catch (const std::invalid_argument& e) {
        throw xbase::Error(path_.string(), e.what());
    }
    // doc_ takes the change before the save, so a save that throws still leaves it in memory.
    doc_ = std::move(next);
    if (autoSave_)
        save();
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    change([&](IniDocument& d) { d.set(section, key, value); });
}

void IniFile::writeInt(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeDate(std::string_view section, std::string_view key, xbase::Date value) {
    writeString(section, key, formatIniDate(value));
}

void IniFile::removeKey(std::string_view section, std::string_view key) {
    change([&](IniDocument& d) { d.removeKey(section, key); });
}

void IniFile::removeSection(std::string_view section) {
    change([&](IniDocument& d) { d.removeSection(section); });
}

// The target is the existing file's found name, else path_. It is replaced only after all bytes
// are written and synced. On any failure the temporary is removed and the first error rethrown.
void IniFile::save() {
    const std::filesystem::path target = fs_.find(path_).value_or(path_);
    const std::filesystem::path tmp = temporaryBeside(target);
    const std::string bytes = doc_.bytes();
    try {
        auto file = fs_.create(tmp, xbase::OpenMode::ReadWrite);
        // Held until the rename: a temporary nobody holds was left by a stopped writer.
        file->tryLock(kTemporaryOwnerLock, 1, true);
        file->writeAt(0, bytes.data(), bytes.size());
        file->sync();
        fs_.rename(tmp, target);
        file.reset();
    } catch (...) {
        try {
            if (fs_.find(tmp))
                fs_.remove(tmp);
        } catch (...) {  // NOLINT(bugprone-empty-catch): the first failure is the one to report
        }
        throw;
    }
}

}  // namespace kvo
