/*
 * Fetches the encoded parameter text over HTTPS, or over plain HTTP when the HTTPS attempt is
 * skipped or fails, then trims, decodes and splits it into the five TFTPdata fields. Each attempt
 * builds its own CurlEasy, so the two share no handle state, and parseConnectionText needs no
 * network.
 */
#include "kvo/acquisition/connection_parameters.h"

#include <array>

#include "kvo/acquisition/curl_easy.h"

namespace kvo {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0; MAAU)";
// The parameters are a few hundred bytes; anything much larger is not them.
constexpr std::size_t kMaxBody = 64 * 1024;

std::string withoutTrailingSlash(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only `protocol` is allowed for this transfer; FAILONERROR makes HTTP statuses of 400 and above a
// failure, and a body over kMaxBody aborts through the sink, so each of these yields nullopt.
std::optional<std::string> get(const std::string& url, const char* protocol,
                               const DownloadSettings& settings) {
    CurlEasy curl;
    std::string body;
    curl.setTls(settings.caFile);
    curl.set(CURLOPT_URL, url.c_str());
    curl.set(CURLOPT_PROTOCOLS_STR, protocol);
    curl.set(CURLOPT_USERAGENT, kUserAgent);
    curl.set(CURLOPT_FAILONERROR, 1L);
    curl.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    curl.set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.readTimeout.count()));
    curl.collectInto(body, kMaxBody);
    if (!curl.perform())
        return std::nullopt;
    return body;
}

}  // namespace

// A running index picks the field, and the fifth ';' stops the scan. Example: "h;u;p" gives
// streznik "h", prijava "u", geslo "p", with vrata and root empty.
TFTPdata parseConnectionText(std::string_view decoded) {
    std::array<std::string, 5> fields;
    std::size_t field = 0;
    for (char c : decoded) {
        if (c == ';') {
            if (++field == fields.size())
                break;
        } else {
            fields[field].push_back(c);
        }
    }
    return {fields[0], fields[1], fields[2], fields[3], fields[4]};
}

std::optional<TFTPdata> fetchConnectionParameters(const DownloadSettings& settings) {
    std::optional<std::string> body;
    if (!settings.httpsBase.empty())
        body = get(withoutTrailingSlash(settings.httpsBase) + "/prenos/kvo.ftp", "https", settings);
    // Tried only when the HTTPS attempt was skipped or failed; an empty body from a successful
    // fetch is still a value and is decoded as it is.
    if (!body && !settings.httpBase.empty())
        body = get(withoutTrailingSlash(settings.httpBase) + "/ftp/kvo.ftp", "http", settings);
    if (!body)
        return std::nullopt;
    // Blanks, tabs, CR and LF around the body are dropped before decoding.
    return parseConnectionText(decodeString(trimmed(*body), settings.key));
}

}  // namespace kvo
