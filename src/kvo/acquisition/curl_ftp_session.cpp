/*
 * Implements FtpSession over one CurlEasy handle. connect() checks the port, builds and configures
 * the handle, then logs in with a body-less request; every later call builds a URL from host, port
 * and the folder in current_ and runs one transfer. perform() clears the sink after each transfer,
 * so list() and retrieve() install theirs just before running. LocalTarget owns the file that
 * retrieve() writes.
 */
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "kvo/acquisition/curl_easy.h"
#include "kvo/acquisition/ftp_listing.h"
#include "kvo/acquisition/ftp_session.h"
#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

// TCP keep-alive on the control connection while a long transfer runs on the data one.
constexpr long kKeepIdleSeconds = 10;
constexpr long kKeepIntervalSeconds = 5;
constexpr std::size_t kMaxListing = 16 * 1024 * 1024;

// The whole text must be a decimal in 1..65535: "21" gives 21, while " 21", "21x", "0" and "" give
// nullopt, because from_chars skips no blanks and ptr must reach the end.
std::optional<long> parsePort(const std::string& text) {
    long port = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, port);
    if (ec != std::errc() || ptr != end || port <= 0 || port > 65535)
        return std::nullopt;
    return port;
}

// A local file being written by a transfer; closed before its size is looked at.
class LocalTarget {
  public:
    // The name goes to fopen as UTF-8; "wb" creates or truncates.
    explicit LocalTarget(const std::filesystem::path& path)
        : file_(std::fopen(xbase::utf8Of(path).c_str(), "wb")) {
        if (file_ == nullptr)
            throw FtpError("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    LocalTarget(const LocalTarget&) = delete;
    LocalTarget& operator=(const LocalTarget&) = delete;
    ~LocalTarget() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    bool write(const char* data, std::size_t n) { return std::fwrite(data, 1, n, file_) == n; }
    // exchange nulls file_ first so the destructor does not close it again; fclose also reports a
    // failed final flush that write() could not see.
    bool close() { return std::fclose(std::exchange(file_, nullptr)) == 0; }

  private:
    std::FILE* file_;
};

class CurlFtpSession : public FtpSession {
  public:
    CurlFtpSession(TFTPdata parameters, const DownloadSettings& settings)
        : parameters_(std::move(parameters)), settings_(settings) {}

    // The port is checked before the handle exists, so a bad port throws without network use;
    // port_ must be set before configure() and base() read it.
    void connect() override {
        const std::optional<long> port = parsePort(parameters_.vrata);
        if (!port)
            throw FtpError("invalid port \"" + parameters_.vrata + "\"");
        port_ = *port;
        curl_ = std::make_unique<CurlEasy>();
        configure();
        // A body-less request on the login folder: connect, TLS, log in, nothing else.
        request(folderUrl(""), true);
    }

    // collectInto must come before request() because perform() clears the sink afterwards; the
    // folder URL ends in '/', so the body is the listing, parsed only when request() did not
    // throw.
    std::vector<FtpEntry> list() override {
        std::string text;
        curl_->collectInto(text, kMaxListing);
        request(folderUrl(current_), false);
        return parseFtpListing(text);
    }

    // current_ changes only after the server accepted the folder, so a failed change leaves file
    // URLs on the old folder.
    void changeFolder(const std::string& folder) override {
        request(folderUrl(folder), true);
        current_ = folder;
    }

    // FILETIME is on for this request alone; a failed probe gives empty facts instead of an
    // exception, and negative size or time counts as unknown.
    RemoteFileFacts describe(const std::string& file) override {
        RemoteFileFacts facts;
        curl_->set(CURLOPT_FILETIME, 1L);
        const bool ok = perform(fileUrl(file), true);
        curl_->set(CURLOPT_FILETIME, 0L);
        if (!ok)
            return facts;
        curl_off_t size = -1;
        if (curl_easy_getinfo(curl_->handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) ==
                CURLE_OK &&
            size >= 0)
            facts.size = static_cast<std::int64_t>(size);
        curl_off_t time = -1;
        if (curl_easy_getinfo(curl_->handle(), CURLINFO_FILETIME_T, &time) == CURLE_OK && time >= 0)
            facts.modified = static_cast<std::time_t>(time);
        return facts;
    }

    void retrieve(const std::string& file, const std::filesystem::path& local,
                  const std::function<bool(std::int64_t)>& progress) override {
        // The lambda refers to `target`, so progress is reset afterwards and perform() clears the
        // sink; neither outlives this call.
        LocalTarget target(local);
        curl_->setSink(
            [&target](const char* data, std::size_t n) { return target.write(data, n); });
        curl_->setProgress(progress);
        const bool ok = perform(fileUrl(file), false);
        curl_->setProgress(nullptr);
        // Closed even after a failed transfer so the partial data is flushed to `local`; the
        // transfer error is reported before a close error.
        const bool closed = target.close();
        if (!ok)
            throw FtpError(curl_->error());
        if (!closed)
            throw FtpError("cannot write " + local.string());
    }

    void disconnect() noexcept override { curl_.reset(); }

  private:
    // Options stay on the handle for every later request. The read time-out becomes whole seconds
    // with a floor of 1 (180000 ms gives 180, 500 ms gives 1); under 1 byte per second for that
    // long aborts a stalled transfer.
    void configure() {
        CurlEasy& c = *curl_;
        c.setTls(settings_.caFile);
        c.set(CURLOPT_USERNAME, parameters_.prijava.c_str());
        c.set(CURLOPT_PASSWORD, parameters_.geslo.c_str());
        c.set(CURLOPT_PROTOCOLS_STR, "ftp,ftps");
        c.set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        c.set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        c.set(CURLOPT_TRANSFERTEXT, 0L);
        c.set(CURLOPT_TCP_KEEPALIVE, 1L);
        c.set(CURLOPT_TCP_KEEPIDLE, kKeepIdleSeconds);
        c.set(CURLOPT_TCP_KEEPINTVL, kKeepIntervalSeconds);
        c.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
        const long readSeconds =
            std::max<long>(1, static_cast<long>(settings_.readTimeout.count() / 1000));
        c.set(CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
        c.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        c.set(CURLOPT_LOW_SPEED_TIME, readSeconds);
    }

    // A host with ':' not already bracketed is taken as an IPv6 literal: "::1" becomes "[::1]", so
    // the port suffix stays readable.
    std::string base() const {
        const bool implicit = port_ == settings_.implicitTlsPort;
        std::string host = parameters_.streznik;
        if (host.find(':') != std::string::npos && host.front() != '[')
            host = "[" + host + "]";
        return std::string(implicit ? "ftps://" : "ftp://") + host + ":" + std::to_string(port_) +
               "/";
    }

    // The whole folder path as one escaped URL segment, so that it is sent as one CWD and
    // separators in it ('\' and '/') reach the server unchanged.
    std::string escaped(const std::string& part) const {
        char* e = curl_easy_escape(curl_->handle(), part.c_str(), static_cast<int>(part.size()));
        std::string out = e != nullptr ? e : "";
        curl_free(e);
        return out;
    }

    // An empty folder is the login folder, so the URL is just base(); the trailing '/' marks the
    // target as a folder.
    std::string folderUrl(const std::string& folder) const {
        return folder.empty() ? base() : base() + escaped(folder) + "/";
    }

    // Files always resolve against current_, so describe() and retrieve() depend on the last
    // successful changeFolder().
    std::string fileUrl(const std::string& file) const {
        return folderUrl(current_) + escaped(file);
    }

    // Clearing the sink after every transfer, successful or not, keeps a sink bound to a local
    // buffer or file from being called by a later request.
    bool perform(const std::string& url, bool noBody) {
        curl_->set(CURLOPT_URL, url.c_str());
        curl_->set(CURLOPT_NOBODY, noBody ? 1L : 0L);
        const bool ok = curl_->perform();
        curl_->setSink(nullptr);
        return ok;
    }

    void request(const std::string& url, bool noBody) {
        if (!perform(url, noBody))
            throw FtpError(curl_->error());
    }

    TFTPdata parameters_;
    DownloadSettings settings_;
    std::unique_ptr<CurlEasy> curl_;
    long port_ = 0;
    std::string current_;
};

}  // namespace

// Only constructs; nothing touches the network until connect().
std::unique_ptr<FtpSession> makeCurlFtpSession(const TFTPdata& parameters,
                                               const DownloadSettings& settings) {
    return std::make_unique<CurlFtpSession>(parameters, settings);
}

}  // namespace kvo
