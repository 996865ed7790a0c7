/*
 * Small helpers over the standard library and xbase: company folder lists, year and time texts,
 * environment access, blank trimming and the collation key. seznamfirm lists the folders of a data
 * root that have a company extension, upper-cases them and orders them with sortmape. sortmape
 * compares each name's mapakljuc key as UTF-16 code units produced by toUtf16, then seznamfirm
 * appends kSkupnoEntry.
 */
#include "kvo/app/routines.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "xbase/codepage/codepage.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

// UTF-8 to UTF-16 code units, for the platform's string order of folder names. A malformed
// byte is taken as the character of the same number, so no input is dropped.
std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone sets the sequence length; a stray continuation byte counts as length
        // 1 and passes through as its own number.
        const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // 0x7F >> len keeps the lead byte's payload bits: 5 bits for len 2, 4 for len 3, 3 for len
        // 4.
        char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        bool valid = i + len <= utf8.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // A code point above the basic plane is split into a surrogate pair: U+1F600 becomes
        // 0xD83D followed by 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

bool isCompanyExtension(const std::string& upperExt) {
    static constexpr std::array<std::string_view, 12> kExtensions = {
        ".P", ".G", ".O", ".Z", ".R", ".D", "._P", "._G", "._O", "._Z", "._R", "._D"};
    return std::find(kExtensions.begin(), kExtensions.end(), upperExt) != kExtensions.end();
}

}  // namespace

std::string mapakljuc(std::string_view folder) {
    std::string key(folder);
    const auto dot = key.find('.');
    if (dot == std::string::npos || dot < 2)
        return key;
    if (!jecifra(key[dot - 2]) || !jecifra(key[dot - 1]))
        return key;
    // For "FIRMA23.P", NN is 23 and the key becomes "FIRMA26.P"; 24 maps to 25, so it sorts first.
    // Years 00 to 49 map to 49 down to 0, and years 50 to 99 map to 99 down to 50.
    const int nn = (key[dot - 2] - '0') * 10 + (key[dot - 1] - '0');
    const int shifted = nn <= 49 ? 49 - nn : 149 - nn;
    key[dot - 2] = static_cast<char>('0' + shifted / 10);
    key[dot - 1] = static_cast<char>('0' + shifted % 10);
    return key;
}

// stable_sort keeps names with equal keys in listing order; the keys are recomputed on every
// comparison.
void sortmape(std::vector<std::string>& folders) {
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) {
                         return toUtf16(mapakljuc(a)) < toUtf16(mapakljuc(b));
                     });
}

std::vector<std::string> seznamfirm(const std::filesystem::path& dataRoot) {
    std::vector<std::string> list;
    std::error_code ec;
    // An unreadable or missing root ends the loop at once, so the list holds only kSkupnoEntry.
    for (std::filesystem::directory_iterator it(dataRoot, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError))
            continue;
        const std::string name = xbase::utf8Of(it->path().filename());
        if (name.empty() || name.front() == '.')
            continue;
        // The extension is taken from the last '.', so "A.B.P" counts by ".P".
        const auto dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        if (!isCompanyExtension(xbase::upperUtf8(name.substr(dot))))
            continue;
        list.push_back(xbase::upperUtf8(name));
    }
    sortmape(list);
    // Appended after sorting so that it stays last.
    list.emplace_back(kSkupnoEntry);
    return list;
}

std::string leto2(int year) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", year);
    return std::string(buf).substr(2, 2);
}

int letodatuma(xbase::Date date) {
    return date.year();
}

std::string trenutnicas() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills local itself instead of returning a shared buffer.
    localtime_r(&now, &local);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

void redirectTempdir(const std::filesystem::path& folder) {
    // Every variable is set to the same folder, so whichever one the system reads first points
    // there.
    for (const std::string& name : tempdirVariables())
        xbase::process::setEnvironmentVariable(name, xbase::utf8Of(folder));
}

std::string envvar(const char* name) {
    return xbase::process::environmentVariable(name).value_or(std::string());
}

std::string trimBlanks(std::string_view text) {
    // Only ' ' is trimmed, not tabs; a text of nothing but spaces gives an empty text.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string trimRight(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

bool jecifra(char c) {
    return c >= '0' && c <= '9';
}

bool samecifre(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return jecifra(c); });
}

std::string sortname(std::string_view utf8Name) {
    // Converts the name to Windows-1250 first, because the key is computed on those bytes.
    return xbase::sortnameKey(xbase::fromUtf8(utf8Name, xbase::CodePage::Cp1250));
}

std::string sortnameSeekText(std::string_view utf8Name) {
    return xbase::toUtf8(sortname(utf8Name), xbase::CodePage::Cp1250);
}

}  // namespace kvo
