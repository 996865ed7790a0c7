/*
 * Converts text between the two single-byte pages, between each page and UTF-8, and between upper
 * and lower case, all built on the per-page byte-to-code-point tables from tablesFor. Encoding to
 * a page goes through a reverse table per page, sorted by code point and searched by binary search
 * in byteFor. Page-to-page conversion and case mapping use 256-entry byte maps applied by
 * mapBytes, so their output always has the input's length. The reverse tables, translation maps
 * and ASCII checks are function-local statics, each built on first use and kept for the rest of
 * the program.
 */
#include "xbase/codepage/codepage.h"

#include <algorithm>
#include <array>
#include <utility>

#include "xbase/codepage/tables.h"
#include "xbase/codepage/utf8.h"

namespace xbase {

using codepage_detail::PageTables;
using codepage_detail::tablesFor;

namespace {

// Code point -> byte of one page, sorted by code point for binary search.
using ReverseTable = std::array<std::pair<char16_t, unsigned char>, 256>;

// Pairs each byte with its code point and sorts the pairs by code point, so byteFor can
// binary-search them. If two bytes share a code point, pair ordering puts the lower byte first,
// and lower_bound then finds that one.
ReverseTable buildReverse(CodePage cp) {
    const PageTables& t = tablesFor(cp);
    ReverseTable r{};
    for (int b = 0; b < 256; ++b)
        r[static_cast<std::size_t>(b)] = {t.unicode[static_cast<std::size_t>(b)],
                                          static_cast<unsigned char>(b)};
    std::sort(r.begin(), r.end());
    return r;
}

// Any page other than Cp852 gets the Windows-1250 table.
const ReverseTable& reverseFor(CodePage cp) {
    static const ReverseTable k852 = buildReverse(CodePage::Cp852);
    static const ReverseTable k1250 = buildReverse(CodePage::Cp1250);
    return cp == CodePage::Cp852 ? k852 : k1250;
}

// The byte of `cp` for code point `ch`, or '?' when the page lacks it.
char byteFor(char32_t ch, CodePage cp) {
    // A code point below 0x80 is returned as its own byte without a lookup.
    if (ch < 0x80)
        return static_cast<char>(ch);
    const ReverseTable& r = reverseFor(cp);
    // On a miss, lower_bound lands on the next larger code point or on the end; both are caught by
    // the check below.
    const auto it = std::lower_bound(r.begin(), r.end(), ch,
                                     [](const auto& entry, char32_t c) { return entry.first < c; });
    // A real '?' also comes back as '?', so a caller cannot tell it from a missing character by
    // the byte alone; upperUtf8 checks for this case.
    if (it == r.end() || it->first != ch)
        return '?';
    return static_cast<char>(it->second);
}

// Each byte of `from` is mapped through its code point to the byte of `to`. A byte whose character
// `to` lacks becomes '?'.
std::array<unsigned char, 256> buildTranslation(CodePage from, CodePage to) {
    const PageTables& t = tablesFor(from);
    std::array<unsigned char, 256> m{};
    for (std::size_t b = 0; b < 256; ++b)
        m[b] = static_cast<unsigned char>(byteFor(t.unicode[b], to));
    return m;
}

// Byte-for-byte substitution: output length equals input length.
std::string mapBytes(std::string_view bytes, const std::array<unsigned char, 256>& m) {
    std::string out(bytes.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(m[static_cast<unsigned char>(bytes[i])]);
    return out;
}

// Where the first byte at or after `from` that is not plain ASCII stands (the end when none).
std::size_t asciiRunEnd(std::string_view bytes, std::size_t from) {
    while (from < bytes.size() && static_cast<unsigned char>(bytes[from]) < 0x80)
        ++from;
    return from;
}

// Whether the page gives every byte below 0x80 its ASCII meaning.
bool asciiBelow80(const PageTables& t) {
    // The table is checked, not assumed, so toUtf8 takes its run-copy shortcut only where that
    // shortcut gives the same bytes as the per-byte path.
    for (std::size_t b = 0; b < 0x80; ++b) {
        if (t.unicode[b] != b)
            return false;
    }
    return true;
}

}  // namespace

std::string toUtf8(std::string_view bytes, CodePage cp) {
    const PageTables& t = tablesFor(cp);
    static const bool kAscii852 = asciiBelow80(tablesFor(CodePage::Cp852));
    static const bool kAscii1250 = asciiBelow80(tablesFor(CodePage::Cp1250));
    const bool ascii = cp == CodePage::Cp852 ? kAscii852 : kAscii1250;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        // Field texts are mostly ASCII: such runs are copied as they are.
        if (ascii) {
            // After the run is copied, pos stands on a non-ASCII byte, which is converted below;
            // the loop's ++pos then steps past it. For "ab" followed by one high byte, the run
            // copies "ab", pos becomes 2, that byte is converted, and pos becomes 3.
            const std::size_t end = asciiRunEnd(bytes, pos);
            out.append(bytes.data() + pos, end - pos);
            pos = end;
            if (pos == bytes.size())
                break;
        }
        // When the page fails the ASCII check, every byte, ASCII included, goes through the table.
        codepage_detail::appendUtf8(out, t.unicode[static_cast<unsigned char>(bytes[pos])]);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8, CodePage cp) {
    // Invalid UTF-8 bytes are always read as Windows-1250, whatever `cp` is; the character found
    // there is then encoded into `cp`.
    const PageTables& ansi = tablesFor(CodePage::Cp1250);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        // ASCII stands for itself in UTF-8 and in both pages.
        const std::size_t end = asciiRunEnd(utf8, pos);
        out.append(utf8.data() + pos, end - pos);
        pos = end;
        if (pos == utf8.size())
            break;
        char32_t ch = 0;
        // For a lone lead byte with no continuation bytes, decodeUtf8 returns 0. Only that one
        // byte is taken, and the next byte is decoded afresh.
        std::size_t len = codepage_detail::decodeUtf8(utf8, pos, ch);
        if (len == 0) {
            ch = ansi.unicode[static_cast<unsigned char>(utf8[pos])];
            len = 1;
        }
        out.push_back(byteFor(ch, cp));
        pos += len;
    }
    return out;
}

std::string convert(std::string_view bytes, CodePage from, CodePage to) {
    // Same page: the bytes are copied unchanged.
    if (from == to)
        return std::string(bytes);
    static const auto k852To1250 = buildTranslation(CodePage::Cp852, CodePage::Cp1250);
    static const auto k1250To852 = buildTranslation(CodePage::Cp1250, CodePage::Cp852);
    // Any `from` other than Cp852 uses the Windows-1250-to-CP852 map.
    return mapBytes(bytes, from == CodePage::Cp852 ? k852To1250 : k1250To852);
}

std::string upperCase(std::string_view bytes, CodePage cp) {
    // Case maps are byte-to-byte, so the result keeps the input's length and code page.
    return mapBytes(bytes, tablesFor(cp).upper);
}

std::string lowerCase(std::string_view bytes, CodePage cp) {
    return mapBytes(bytes, tablesFor(cp).lower);
}

// Each character is moved into Windows-1250, upper-cased there and turned back into a code point.
// Characters Windows-1250 lacks come out unchanged.
std::string upperUtf8(std::string_view utf8) {
    const PageTables& t = tablesFor(CodePage::Cp1250);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t ch = 0;
        const std::size_t len = codepage_detail::decodeUtf8(utf8, pos, ch);
        if (len == 0) {
            // Not UTF-8: keep the byte as it is rather than guess.
            out.push_back(utf8[pos++]);
            continue;
        }
        const char b = byteFor(ch, CodePage::Cp1250);
        // Here '?' from byteFor means "not in the page" unless the character itself is '?'. Only
        // characters the page holds are mapped through `upper`; ASCII letters take this path too.
        if (b != '?' || ch == '?')
            ch = t.unicode[t.upper[static_cast<unsigned char>(b)]];
        codepage_detail::appendUtf8(out, ch);
        pos += len;
    }
    return out;
}

}  // namespace xbase
