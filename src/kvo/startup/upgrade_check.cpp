/*
 * Gets a short text through the fetch function checkForUpgrade is given, such as fetchVersionInfo.
 * Its first two non-blank lines become version and address, and the version is offered only when
 * it compares above the running one.
 */
#include "kvo/startup/upgrade_check.h"

#include <vector>

#include "kvo/acquisition/curl_easy.h"
#include "kvo/app/environment.h"

namespace kvo {

namespace {

constexpr std::size_t kMaxInfoSize = 4096;
constexpr long kTimeoutSeconds = 10;

// Removing CR as well lets CR LF files be split on LF alone.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lower-cased, by the ASCII offset 32, so the prefix must be written in
        // lower case.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The numbers of a version: "2.10.1b" → 2, 10, 1.
std::vector<unsigned long long> numbersOf(std::string_view version) {
    std::vector<unsigned long long> numbers;
    std::size_t start = 0;
    // The <= bound makes a trailing dot yield a final 0: "2." gives 2, 0, and "" gives a single 0.
    // Digits stop at the first non-digit, so a part "b1" is 0.
    while (start <= version.size()) {
        const auto end = std::min(version.find('.', start), version.size());
        unsigned long long value = 0;
        for (std::size_t i = start; i < end && isDigit(version[i]); ++i)
            value = value * 10 + static_cast<unsigned long long>(version[i] - '0');
        numbers.push_back(value);
        start = end + 1;
    }
    return numbers;
}

}  // namespace

std::optional<VersionInfo> parseVersionInfo(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Stops after two non-blank lines, so anything after the address is ignored.
    while (start < text.size() && lines.size() < 2) {
        const auto end = std::min(text.find('\n', start), text.size());
        const auto line = trim(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    if (lines.size() < 2 || !isDigit(lines[0].front()))
        return std::nullopt;
    if (!startsWithNoCase(lines[1], "https://") && !startsWithNoCase(lines[1], "http://"))
        return std::nullopt;
    // An address with a blank or tab inside is rejected as a whole.
    if (lines[1].find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    return VersionInfo{std::string(lines[0]), std::string(lines[1])};
}

int compareVersions(std::string_view a, std::string_view b) {
    auto left = numbersOf(a);
    auto right = numbersOf(b);
    const std::size_t count = std::max(left.size(), right.size());
    // Padding with zeros makes "2.0" equal "2". "1.10" against "1.9" compares 10 with 9 and gives
    // 1.
    left.resize(count, 0);
    right.resize(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

std::optional<std::string> fetchVersionInfo(const std::string& url,
                                            const std::filesystem::path& caFile) {
    try {
        std::string body;
        CurlEasy curl;
        curl.set(CURLOPT_URL, url.c_str());
        // The first request and up to three redirects are limited to http and https. FAILONERROR
        // turns an HTTP error status into a failed perform.
        curl.set(CURLOPT_PROTOCOLS_STR, "http,https");
        curl.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl.set(CURLOPT_FOLLOWLOCATION, 1L);
        curl.set(CURLOPT_MAXREDIRS, 3L);
        curl.set(CURLOPT_FAILONERROR, 1L);
        curl.set(CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
        curl.set(CURLOPT_TIMEOUT, kTimeoutSeconds);
        curl.setTls(caFile);
        curl.collectInto(body, kMaxInfoSize);
        if (!curl.perform())
            return std::nullopt;
        return body;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<VersionInfo> checkForUpgrade(const std::string& url, std::string_view current,
                                           const VersionFetch& fetch) {
    if (trim(url).empty())
        return std::nullopt;
    const auto text = fetch(std::string(trim(url)));
    if (!text)
        return std::nullopt;
    auto info = parseVersionInfo(*text);
    // An equal version gives nothing, so only a strictly newer one is offered.
    if (!info || compareVersions(info->version, current) <= 0)
        return std::nullopt;
    return info;
}

void prepareUpgrade(const std::filesystem::path& progDir) {
    std::error_code ec;
    // A missing marker or a failed removal is reported only into ec, which is not looked at.
    std::filesystem::remove(resolvePath((progDir / "upgrade.txt").string()), ec);
}

}  // namespace kvo
