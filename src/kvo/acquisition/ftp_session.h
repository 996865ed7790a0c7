#pragma once
// The FTP operations the download needs, as one session on one control connection. The curl
// implementation is the real one; tests may wrap it to provoke failures at exact points.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvo/acquisition/connection_parameters.h"
#include "kvo/acquisition/download_settings.h"

namespace kvo {

// A failed FTP operation; what() is the client library's text (never the password).
class FtpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FtpEntry {
    std::string name;
    bool folder = false;
};

struct RemoteFileFacts {
    std::optional<std::int64_t> size;     // what SIZE reported
    std::optional<std::time_t> modified;  // what MDTM reported (UTC seconds)
};

class FtpSession {
  public:
    virtual ~FtpSession() = default;

    // Connects and logs in. Throws FtpError.
    virtual void connect() = 0;
    // Lists the current folder. Throws FtpError.
    virtual std::vector<FtpEntry> list() = 0;
    // Changes to `folder`, a path relative to the login folder, as one CWD. Throws FtpError.
    virtual void changeFolder(const std::string& folder) = 0;
    // Size and server time of a file in the current folder; whatever the server does not
    // answer stays empty. Does not throw for refused commands.
    virtual RemoteFileFacts describe(const std::string& file) = 0;
    // Downloads a file of the current folder into `local` (created or truncated). `progress`
    // gets the bytes received so far; returning false aborts. Throws FtpError; whatever
    // arrived before the error stays in `local`.
    virtual void retrieve(const std::string& file, const std::filesystem::path& local,
                          const std::function<bool(std::int64_t)>& progress) = 0;
    // Closes the connection; never throws.
    virtual void disconnect() noexcept = 0;
};

// Makes the session for one download.
using FtpSessionFactory = std::function<std::unique_ptr<FtpSession>(const TFTPdata& parameters)>;

// Passive, binary, TLS on control and data channels (implicit on settings.implicitTlsPort,
// explicit elsewhere), peers verified, TCP keep-alive (10 s idle, 5 s interval), read time-out.
// An empty or unreadable port fails at connect().
std::unique_ptr<FtpSession> makeCurlFtpSession(const TFTPdata& parameters,
                                               const DownloadSettings& settings);

}  // namespace kvo
