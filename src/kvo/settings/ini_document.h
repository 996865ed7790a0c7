#pragma once
// The text of an INI file with the semantics of the Windows profile functions, held in memory:
//  - "[name]" starts a section; "key=value" lines belong to the section above them; lines
//    starting with ';' are comments; anything else (and keys before the first section) is kept
//    but never read.
//  - Section and key names are compared without regard to case (accented letters included)
//    and with surrounding blanks ignored. The first of two equal sections or keys wins.
//  - A value is the text after the first '=' without surrounding blanks; a value enclosed in a
//    pair of equal quote characters (' or ") is read without them.
//  - set() replaces the key's line where it stands (keeping the key's own spelling and the
//    line's end); a new key goes after the last key of its section, a new section at the end
//    of the file. Every other line stays byte for byte.
// The file's bytes are Windows-1250 (or UTF-8 when they start with a UTF-8 byte order mark,
// as an editor may save them); names and values in this interface are UTF-8. New lines end in
// CR LF. Any bytes at all parse; nothing is rejected.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

class IniDocument {
  public:
    IniDocument() = default;
    explicit IniDocument(std::string_view bytes);

    // The file image, as it would be written.
    std::string bytes() const;

    // The value of `key` in `section`, or nothing when either is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Names as spelled in the file, in file order, first occurrences only.
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;

    // Sets a value, creating the key and the section when needed. Throws std::invalid_argument
    // when a name is empty or holds a character that would change the file's structure (line
    // ends; '=' in a key, ']' in a section; a key starting with ';' or '['), or the value
    // holds a line end.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key's line; false when there was none.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes the section's header and every line up to the next section; false when missing.
    bool removeSection(std::string_view section);

  private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;  // without the line end
        std::string end;   // "\r\n", "\n", "\r" or "" (last line without an end)
        Kind kind = Kind::Other;
        std::string name;    // the section or key name as spelled (trimmed), raw bytes
        std::string folded;  // `name` for case-blind comparison
    };
    // Lines [begin, end) of one section: header at `header`, its lines up to `end`.
    struct Span {
        std::size_t header;
        std::size_t end;
    };

    void classify(Line& line) const;
    std::string fold(std::string_view raw) const;
    std::string toRaw(std::string_view utf8) const;
    std::string toUtf8(std::string_view raw) const;
    std::optional<Span> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const Span& span, std::string_view key) const;
    void insertLine(std::size_t at, std::string text);

    std::vector<Line> lines_;
    bool utf8_ = false;  // the bytes began with a UTF-8 byte order mark
};

}  // namespace kvo
