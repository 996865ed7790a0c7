// The per-user values' file on Windows: in the user's roaming application data folder.

#include "kvo/settings/registry.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

std::filesystem::path FileRegistry::defaultLocation() {
    const auto appData = xbase::process::environmentVariable("APPDATA");
    if (appData && !appData->empty())
        return xbase::pathFromUtf8(*appData) / "KVO" / "registry.ini";
    return {};
}

}  // namespace kvo
