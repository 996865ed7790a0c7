#pragma once
// What the download needs to know besides the company: where the connection parameters are
// served, how to decode them and how to trust the servers. Filled from the global settings file
// (PrenosHttps, PrenosHttp, KodSeme/KodMnozitelj/KodPristevek, CaDatoteka).

#include <chrono>
#include <filesystem>
#include <string>

#include "kvo/acquisition/string_decoder.h"

namespace kvo {

struct DownloadSettings {
    // Base addresses ("https://host[:port][/prefix]", "http://..."); the paths /prenos/kvo.ftp
    // and /ftp/kvo.ftp are appended. An empty address is skipped.
    std::string httpsBase;
    std::string httpBase;
    DecoderKey key;
    // Certificates that TLS peers are verified against; empty: the system's store.
    std::filesystem::path caFile;
    // The FTP port on which TLS starts at once (implicit TLS); on any other port the client
    // asks for TLS with AUTH TLS (explicit). Tests set it to a high port.
    long implicitTlsPort = 990;
    // No byte from the server for this long ends a transfer or a command with an error.
    std::chrono::milliseconds readTimeout{180000};
    std::chrono::milliseconds connectTimeout{30000};
};

}  // namespace kvo
