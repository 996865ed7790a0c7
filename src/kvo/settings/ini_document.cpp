/*
 * Parses an INI file's bytes into lines, each keeping its text and its own line end apart, so
 * bytes() gives back exactly what was read except for edited lines. classify() marks every line as
 * a header, a key or other, with a folded name for case-blind matching. findSection and findKey
 * scan those marks, and value(), set() and the removals build on them. Whether a UTF-8 byte order
 * mark was read decides how names are folded and how text moves between the interface's UTF-8 and
 * the stored bytes.
 */
#include "kvo/settings/ini_document.h"

#include <stdexcept>

#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\v\f\r\x1A";  // what the profile functions skip
constexpr std::string_view kNewLine = "\r\n";

// Cuts the skipped characters from both ends, so "  Setup \r" gives "Setup". An all-blank string
// gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Only a pair of equal quotes at both ends is removed: 'x' gives x and "" gives an empty value,
// while a lone quote or 'x" stays unchanged.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool hasLineEnd(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Emptiness is judged on the trimmed names, the other checks on the raw ones. A key holding '='
// would be split there when read back, and a section holding ']' would end its header early. A key
// starting with ';' or '[' would read as a comment or a header.
void checkNames(std::string_view section, std::string_view key) {
    const std::string_view s = trim(section);
    const std::string_view k = trim(key);
    if (s.empty() || hasLineEnd(section) || section.find(']') != std::string_view::npos)
        throw std::invalid_argument("invalid settings section name '" + std::string(section) + "'");
    if (k.empty() || hasLineEnd(key) || key.find('=') != std::string_view::npos ||
        k.front() == ';' || k.front() == '[')
        throw std::invalid_argument("invalid settings key name '" + std::string(key) + "'");
}

}  // namespace

// Lines are split on LF alone, and a CR just before it moves into the line's end. So "a=1\r\n"
// holds text "a=1" and end "\r\n", while a CR elsewhere stays in the text. Empty input gives no
// lines, and a last line without LF keeps an empty end, or "\r".
IniDocument::IniDocument(std::string_view bytes) {
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        utf8_ = true;
        bytes.remove_prefix(kUtf8Bom.size());
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.text = bytes.substr(pos, nl - pos);
            line.end = "\n";
            pos = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end.insert(line.end.begin(), '\r');
        }
        classify(line);
        lines_.push_back(std::move(line));
    }
}

// The byte order mark is written back only when it was read, so an unchanged document reproduces
// its input byte for byte.
std::string IniDocument::bytes() const {
    std::string out = utf8_ ? std::string(kUtf8Bom) : std::string();
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

// A '[' without ']' and a line with a blank name before '=' stay Other and are never read. Text
// after the ']' is ignored, so "[ Setup ] x" names Setup. Keys before the first section are marked
// Key but lie in no span.
void IniDocument::classify(Line& line) const {
    line.kind = Kind::Other;
    const std::string_view t = trim(line.text);
    if (t.empty() || t.front() == ';')
        return;
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close == std::string_view::npos)
            return;
        line.kind = Kind::Section;
        line.name = trim(t.substr(1, close - 1));
    } else {
        const auto eq = t.find('=');
        if (eq == std::string_view::npos || trim(t.substr(0, eq)).empty())
            return;
        line.kind = Kind::Key;
        line.name = trim(t.substr(0, eq));
    }
    line.folded = fold(line.name);
}

std::string IniDocument::fold(std::string_view raw) const {
    return utf8_ ? xbase::upperUtf8(raw) : xbase::upperCase(raw, xbase::CodePage::Cp1250);
}

std::string IniDocument::toRaw(std::string_view utf8) const {
    return utf8_ ? std::string(utf8) : xbase::fromUtf8(utf8, xbase::CodePage::Cp1250);
}

std::string IniDocument::toUtf8(std::string_view raw) const {
    return utf8_ ? std::string(raw) : xbase::toUtf8(raw, xbase::CodePage::Cp1250);
}

// The first matching header wins, and its span stops at the next header of any name, so keys under
// a later header of the same name are never read. With [Setup], a=1, [Other] at 0, 1, 2 the span
// is {0, 2}.
std::optional<IniDocument::Span> IniDocument::findSection(std::string_view section) const {
    const std::string wanted = fold(trim(toRaw(section)));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || lines_[i].folded != wanted)
            continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != Kind::Section)
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::findKey(const Span& span, std::string_view key) const {
    const std::string wanted = fold(trim(toRaw(key)));
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (lines_[i].kind == Kind::Key && lines_[i].folded == wanted)
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    const auto span = findSection(section);
    if (!span)
        return std::nullopt;
    const auto at = findKey(*span, key);
    if (!at)
        return std::nullopt;
    const std::string& text = lines_[*at].text;
    // Everything after the first '=' is the value, so "a = b=c" gives "b=c". Blanks are trimmed
    // before unquoting, so blanks inside the quotes stay.
    return toUtf8(unquote(trim(std::string_view(text).substr(text.find('=') + 1))));
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section).has_value();
}

// Duplicates are recognised by folded name, so [setup] after [Setup] is skipped and the first
// spelling is returned.
std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> out;
    std::vector<std::string> seen;
    for (const Line& line : lines_) {
        if (line.kind != Kind::Section)
            continue;
        bool duplicate = false;
        for (const std::string& s : seen)
            duplicate = duplicate || s == line.folded;
        if (duplicate)
            continue;
        seen.push_back(line.folded);
        out.push_back(toUtf8(line.name));
    }
    return out;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
    std::vector<std::string> out;
    const auto span = findSection(section);
    if (!span)
        return out;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        // A key is listed only when findKey finds this very line, which leaves out later
        // duplicates of an earlier key.
        if (lines_[i].kind == Kind::Key && findKey(*span, toUtf8(lines_[i].name)) == i)
            out.push_back(toUtf8(lines_[i].name));
    }
    return out;
}

void IniDocument::insertLine(std::size_t at, std::string text) {
    // The line before the new one may be the file's last line, without an end or with a bare
    // CR (which does not end a line).
    if (at > 0 && lines_[at - 1].end.find('\n') == std::string::npos)
        lines_[at - 1].end = kNewLine;
    Line line;
    line.text = std::move(text);
    line.end = kNewLine;
    classify(line);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    checkNames(section, key);
    if (hasLineEnd(value))
        throw std::invalid_argument("settings value for '" + std::string(key) +
                                    "' holds a line end");
    const std::string rawValue = toRaw(value);
    const auto span = findSection(section);
    if (!span) {
        // A missing section is appended at the end of the file with the key right under it.
        insertLine(lines_.size(), "[" + toRaw(trim(section)) + "]");
        insertLine(lines_.size(), toRaw(trim(key)) + "=" + rawValue);
        return;
    }
    if (const auto at = findKey(*span, key)) {
        Line& line = lines_[*at];
        // The line is rebuilt from the stored trimmed name, so indentation and blanks around the
        // '=' go while the line end stays.
        line.text = line.name + "=" + rawValue;
        return;
    }
    // After the last line of the section that carries something: blank lines and comments
    // that lead to the next section stay where they are.
    std::size_t after = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (lines_[i].kind == Kind::Key)
            after = i;
    }
    insertLine(after + 1, toRaw(trim(key)) + "=" + rawValue);
}

// Only the first occurrence goes, and a later duplicate of the key then becomes the one read.
bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    const auto span = findSection(section);
    if (!span)
        return false;
    const auto at = findKey(*span, key);
    if (!at)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

// Only the first section of that name is removed, and a later one of that name then becomes the
// one read.
bool IniDocument::removeSection(std::string_view section) {
    const auto span = findSection(section);
    if (!span)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
    return true;
}

}  // namespace kvo
