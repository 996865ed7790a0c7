/*
 * Reads the global settings from section Setup of an IniFile, and writes back the last used data
 * root and company folder. Strings come through readString. The three decoder numbers and the
 * entry limit come through readNumber, and the CA file name is turned from UTF-8 into a path.
 */
#include "kvo/settings/global_settings.h"

#include <charconv>

#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

// A missing, empty or not wholly numeric value gives def. "12x" stops parsing before the end, "-3"
// does not parse as unsigned, and a number outside T's range fails, so all three fall back.
template <typename T>
T readNumber(const IniFile& file, std::string_view key, T def) {
    const auto text = file.read("Setup", key);
    if (!text || text->empty())
        return def;
    T value{};
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    return ec == std::errc() && ptr == end ? value : def;
}

}  // namespace

GlobalSettings GlobalSettings::load(const IniFile& file) {
    GlobalSettings s;
    s.skupno = file.readString("Setup", "Skupno");
    s.userdir = file.readString("Setup", "Userdir");
    s.arhivGeslo = file.readString("Setup", "ArhivGeslo");
    s.kodSeme = readNumber<std::int64_t>(file, "KodSeme", 0);
    s.kodMnozitelj = readNumber<std::int64_t>(file, "KodMnozitelj", 0);
    s.kodPristevek = readNumber<std::int64_t>(file, "KodPristevek", 0);
    s.prenosHttps = file.readString("Setup", "PrenosHttps");
    s.prenosHttp = file.readString("Setup", "PrenosHttp");
    s.dsServisa = file.readString("Setup", "DSServisa");
    s.caDatoteka = xbase::pathFromUtf8(file.readString("Setup", "CaDatoteka"));
    // The default is the field's own initial value, 4 GiB.
    s.najvecjiVnos = readNumber<std::uint64_t>(file, "NajvecjiVnos", s.najvecjiVnos);
    s.tirenaGeslo = file.readString("Setup", "TirenaGeslo");
    s.nadgradnja = file.readString("Setup", "Nadgradnja");
    return s;
}

void GlobalSettings::storeLastUsed(IniFile& file, const std::string& skupno,
                                   const std::string& userdir) {
    file.writeString("Setup", "Skupno", skupno);
    file.writeString("Setup", "Userdir", userdir);
}

}  // namespace kvo
