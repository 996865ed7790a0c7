// The per-user values' file on POSIX: in the user's configuration folder.

#include "kvo/settings/registry.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

std::filesystem::path FileRegistry::defaultLocation() {
    const auto xdg = xbase::process::environmentVariable("XDG_CONFIG_HOME");
    if (xdg && !xdg->empty())
        return xbase::pathFromUtf8(*xdg) / "kvo" / "registry.ini";
    const auto home = xbase::process::environmentVariable("HOME");
    if (home && !home->empty())
        return xbase::pathFromUtf8(*home) / ".config" / "kvo" / "registry.ini";
    return {};
}

}  // namespace kvo
