#pragma once
// The file server's connection parameters (record TFTPdata) and where they come from: the
// maker's download endpoint serves them encoded; HTTPS first, plain HTTP as the fallback.

#include <optional>
#include <string>
#include <string_view>

#include "kvo/acquisition/download_settings.h"

namespace kvo {

struct TFTPdata {
    std::string streznik;  // host
    std::string prijava;   // user name
    std::string geslo;     // password; never logged
    std::string vrata;     // port, decimal
    std::string root;      // folder under which the services' folders lie
};

// Splits decoded text at ';' into the five fields in order; missing fields stay empty and
// fields after the fifth are ignored.
TFTPdata parseConnectionText(std::string_view decoded);

// GETs <httpsBase>/prenos/kvo.ftp; on any failure (connection, TLS, HTTP status) GETs
// <httpBase>/ftp/kvo.ftp; decodes the body (surrounding white space ignored) with
// settings.key. nullopt when both fail. Never throws for network failures.
std::optional<TFTPdata> fetchConnectionParameters(const DownloadSettings& settings);

}  // namespace kvo
