// Any bytes must parse as a settings file and give their bytes back unchanged; a write must
// read back and leave every other key's value as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvo/settings/ini_document.h"
#include "kvo/settings/ini_values.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

constexpr std::string_view kMarker = "written by the fuzz target";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kvo::IniDocument doc(bytes);
    check(doc.bytes() == bytes);

    std::vector<std::pair<std::string, std::string>> keys;
    for (const std::string& section : doc.sectionNames()) {
        for (const std::string& key : doc.keyNames(section)) {
            const auto value = doc.value(section, key);
            check(value.has_value());
            kvo::parseIniInt(*value);
            kvo::parseIniDate(*value);
            keys.emplace_back(section, key);
        }
    }
    const kvo::IniDocument original = doc;

    doc.set("Setup", "RACN", kMarker);
    const kvo::IniDocument reread(doc.bytes());
    check(reread.value("SETUP", "Racn") == kMarker);
    // At most the one written key reads differently, and it reads the new value.
    int changed = 0;
    for (const auto& [section, key] : keys) {
        const auto now = reread.value(section, key);
        if (now != original.value(section, key)) {
            check(now == kMarker);
            ++changed;
        }
    }
    check(changed <= 1);
    return 0;
}
