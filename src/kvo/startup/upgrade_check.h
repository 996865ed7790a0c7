#pragma once
// The upgrade check at start: the maker publishes a small version-information file, two lines,
// the newest version ("2.4.1") and the address of its download page. When it names a newer
// version than the running one, the user is asked and, on Yes, the download page is opened in
// the browser. The program itself never runs anything it downloads. The address of the file is
// the global setting Nadgradnja; empty means no check.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kvo {

struct VersionInfo {
    std::string version;
    std::string downloadUrl;  // an http or https address
};

// The two lines of the version-information file (blank lines and blanks around them ignored,
// CR LF or LF). Nothing when the version has no digits or the address is not http(s).
std::optional<VersionInfo> parseVersionInfo(std::string_view text);

// Compares two versions number by number ("1.10" > "1.9"; "2.0" = "2"); a part's trailing
// non-digits are ignored. Negative, zero or positive.
int compareVersions(std::string_view a, std::string_view b);

// Reads the version-information file over HTTP(S) (TLS peers verified against `caFile`, or the
// system store when it is empty; at most a few kilobytes; a short time-out). Nothing on any
// failure: a failed check must never stop the program.
std::optional<std::string> fetchVersionInfo(const std::string& url,
                                            const std::filesystem::path& caFile);

using VersionFetch = std::function<std::optional<std::string>(const std::string& url)>;

// The whole check: the newer version on offer, or nothing (no address, nothing fetched, an
// unreadable file, a version not newer than `current`).
std::optional<VersionInfo> checkForUpgrade(const std::string& url, std::string_view current,
                                           const VersionFetch& fetch);

// What happens on the user's Yes before the download page opens: the marker "upgrade.txt" in
// the program folder is removed (found without regard to case).
void prepareUpgrade(const std::filesystem::path& progDir);

inline constexpr std::string_view kUpgradeCaption = "Nadgradnja programa";
inline constexpr std::string_view kUpgradeQuestion =
    "Obstaja novejša verzija programa. \r\nAli naj nadgradim program?";

}  // namespace kvo
