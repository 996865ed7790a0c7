#pragma once
// The global settings file (KVO.dbf beside the program), section Setup: the last area and
// company used, what the package retrieval needs that must not live in code (the encoded
// archive password, the connection decoder's parameters, the service's endpoints, the trust
// store, the largest archive entry accepted), the encoded password of the business register
// and where the upgrade check asks for the newest version.

#include <cstdint>
#include <filesystem>
#include <string>

#include "kvo/settings/ini_file.h"

namespace kvo {

inline constexpr std::string_view kGlobalSettingsFile = "KVO.dbf";

struct GlobalSettings {
    std::string skupno;   // Skupno: the data root last used
    std::string userdir;  // Userdir: the company folder last used

    std::string arhivGeslo;            // ArhivGeslo: the archive password, encoded (34 hex digits)
    std::int64_t kodSeme = 0;          // KodSeme: decoder seed
    std::int64_t kodMnozitelj = 0;     // KodMnozitelj: decoder multiplier
    std::int64_t kodPristevek = 0;     // KodPristevek: decoder addend
    std::string prenosHttps;           // PrenosHttps: base address of the HTTPS endpoint
    std::string prenosHttp;            // PrenosHttp: base address of the plain-HTTP fallback
    std::string dsServisa;             // DSServisa: the service's own tax number
    std::filesystem::path caDatoteka;  // CaDatoteka: CA file for TLS; empty = system store
    std::uint64_t najvecjiVnos = 4ull << 30;  // NajvecjiVnos: largest archive entry, bytes
    std::string tirenaGeslo;  // TirenaGeslo: the register's password, encoded as ArhivGeslo;
                              // empty: the register table is read as unencrypted
    std::string nadgradnja;   // Nadgradnja: address of the version information for the upgrade
                              // check at start; empty: no check

    static GlobalSettings load(const IniFile& file);
    // Writes Skupno and Userdir (the import run does at its start).
    static void storeLastUsed(IniFile& file, const std::string& skupno, const std::string& userdir);
};

}  // namespace kvo
