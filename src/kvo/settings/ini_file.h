#pragma once
// A settings file on disk with the behaviour of the Windows profile functions (see
// ini_document.h for the text rules and ini_values.h for typed values).
//
// The file is read when the object is made and by reload(). Each write re-reads the file,
// changes one line and replaces the file at once, as the profile functions do, so another
// program's changes since the last read survive. The new text goes to a temporary file in the
// same folder that is then renamed over the old one: a crash leaves the old file or the new
// one, never half a file. A missing file reads as empty and is created by the first write.
// The file name is found without regard to case.
//
// Errors: reading or writing the file throws xbase::Error naming the file; a name or value
// that cannot be stored (see IniDocument::set) throws xbase::Error too. Not thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvo/settings/ini_document.h"
#include "xbase/date.h"
#include "xbase/file.h"

namespace kvo {

class IniFile {
  public:
    // `fs` must outlive this object.
    IniFile(xbase::FileSystem& fs, std::filesystem::path path);
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    const IniDocument& document() const { return doc_; }
    void reload();

    // Typed reads. A missing section or key gives the default; so does a value that is not of
    // the type (ini_values.h). Names and values are UTF-8.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    int readInt(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    xbase::Date readDate(std::string_view section, std::string_view key,
                         xbase::Date def = {}) const;
    bool hasSection(std::string_view section) const { return doc_.hasSection(section); }

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void writeDate(std::string_view section, std::string_view key, xbase::Date value);
    void removeKey(std::string_view section, std::string_view key);
    void removeSection(std::string_view section);

    // With auto-save off, writes change only this object until save(), which replaces the file
    // with this object's text (changes made by others since the last read are lost then).
    void setAutoSave(bool on) { autoSave_ = on; }
    void save();

  private:
    template <typename Change>
    void change(Change&& apply);
    std::string load() const;

    xbase::FileSystem& fs_;
    std::filesystem::path path_;
    IniDocument doc_;
    bool autoSave_ = true;
};

// Removes the temporary files of `path`'s saves that a writer stopped before its rename left
// beside it; a save in progress holds its temporary and is left alone.
void removeLeftTemporaries(xbase::FileSystem& fs, const std::filesystem::path& path);

}  // namespace kvo
