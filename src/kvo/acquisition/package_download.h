#pragma once
// Downloading the client's package from the maker's file server (FTPgetfile), with the run log
// lines, progress and messages the user sees.

#include <ctime>
#include <filesystem>
#include <string>

#include "kvo/acquisition/download_settings.h"
#include "kvo/acquisition/ftp_session.h"
#include "kvo/ui/ui.h"

namespace kvo {

inline constexpr const char* kDownloadFailedMessage =
    "Branje podatkov s FTP strežnika ni uspelo.\r";

struct DownloadRequest {
    std::string serviceTaxNumber;  // names the service's folder on the server
    std::string baseName;          // company tax number + transfer mark; the file is <base>.zip
    std::filesystem::path target;  // local file: temporary folder + base name + ".ZIP"
};

// Fetches the connection parameters and, when there are some, downloads <baseName>.zip from
// the service's folder into request.target. Answers true when the archive arrived whole (a
// known size that matches counts as whole even after a late transfer error). Every failure is
// reported through `ui` as the run log and message boxes show it; nothing throws for network
// or server trouble. `connect` makes the FTP session (the curl one in the program).
bool FTPgetfile(const DownloadRequest& request, const DownloadSettings& settings, Ui& ui,
                const FtpSessionFactory& connect);
// The same with the curl FTP session.
bool FTPgetfile(const DownloadRequest& request, const DownloadSettings& settings, Ui& ui);

// "dd.mm.yyyy hh:nn:ss" of a server time, in the local time zone.
std::string formatServerTime(std::time_t time);

}  // namespace kvo
