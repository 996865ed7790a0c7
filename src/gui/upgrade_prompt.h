#pragma once
// The upgrade check as the desktop program runs it at start: ask the version information named
// by the global settings; when it offers a newer version, ask the user and, on Yes, remove the
// upgrade marker and open the download page in the browser.

#include <filesystem>
#include <string>

namespace kvo {
struct GlobalSettings;
}

namespace kvo::gui {

void offerUpgrade(const GlobalSettings& global, const std::filesystem::path& progDir,
                  const std::string& currentVersion);

}  // namespace kvo::gui
