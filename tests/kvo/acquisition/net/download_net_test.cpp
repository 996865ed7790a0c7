// The download against real servers on 127.0.0.1 (vsftpd with TLS, HTTPS and HTTP parameter
// servers) that the CTest fixture kvo_net_servers starts; see tests/support/net_servers.sh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kvo/acquisition/connection_parameters.h"
#include "kvo/acquisition/package_download.h"
#include "kvo/ui/scripted_ui.h"
#include "zip_fixtures.h"

namespace kvo {
namespace {

using test::readFile;
using test::writeFile;

// The tests' own values; the program's come from its settings.
constexpr DecoderKey kKey{0x3A7C, 0x2F11, 0x0D05};
// expectPasswordNeverShown searches every UI call for this text, so it must not occur in the log
// by chance.
const std::string kFtpPassword = "Zelo-Tajno-Geslo-7";
// 05.03.2024 14:07:09 UTC; the tests run in UTC.
constexpr std::time_t kServerTime = 1709647629;

// Reads KEY=VALUE lines that the server fixture writes. The split is at the first '=', so a value
// may itself contain '='. Lines without '=' are skipped. A missing file yields an empty map, which
// SetUp turns into a skip.
std::map<std::string, std::string> loadServers() {
    std::map<std::string, std::string> values;
    std::ifstream in(std::string(KVO_BINARY_DIR) + "/net-servers/servers.env");
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// Builds reproducible, non-constant payload bytes from a linear congruential step with uint32
// wrap-around. Each byte is the top 8 bits of the state, so two calls with the same n give
// identical data to compare against the downloaded file.
std::string content(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Passes everything to the real session, with hooks to provoke failures at exact points.
class HookedSession : public FtpSession {
  public:
    explicit HookedSession(std::unique_ptr<FtpSession> inner) : inner_(std::move(inner)) {}
    // Runs after the real describe returns but before its facts reach the download. A test can
    // therefore change the server file after its size was learnt.
    std::function<void()> afterDescribe;
    std::function<bool(std::int64_t)> progressGate;  // false aborts the transfer

    void connect() override { inner_->connect(); }
    std::vector<FtpEntry> list() override { return inner_->list(); }
    void changeFolder(const std::string& folder) override { inner_->changeFolder(folder); }
    RemoteFileFacts describe(const std::string& file) override {
        RemoteFileFacts facts = inner_->describe(file);
        if (afterDescribe)
            afterDescribe();
        return facts;
    }
    void retrieve(const std::string& file, const std::filesystem::path& local,
                  const std::function<bool(std::int64_t)>& progress) override {
        // The caller's progress is evaluated first on every count, so UI progress still advances.
        // The gate is consulted only while that returns true, and either one returning false stops
        // the transfer.
        inner_->retrieve(file, local, [&](std::int64_t received) {
            return progress(received) && (!progressGate || progressGate(received));
        });
    }
    void disconnect() noexcept override { inner_->disconnect(); }

  private:
    std::unique_ptr<FtpSession> inner_;
};

class DownloadNetTest : public ::testing::Test {
  protected:
    // Set once for the suite so the creation time in the log is formatted in UTC, matching
    // wholeDownloadLog. tzset makes the C library reread TZ.
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    void SetUp() override {
        servers_ = loadServers();
        if (servers_.empty())
            GTEST_SKIP() << "no servers.env: run through ctest (fixture kvo_net_servers)";
        if (servers_.count("UNAVAILABLE") != 0)
            GTEST_SKIP() << servers_["UNAVAILABLE"];
        caseName_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Gives each test its own eight-digit number, always within 10000000..99999999. Each test
        // thus gets its own FTP folder, and caseName_ gives it its own web path, so tests do not
        // share server files.
        serviceTax_ = std::to_string(10000000 + std::hash<std::string>{}(caseName_) % 90000000);
        request_ = {serviceTax_, "87654321A", tmp_.path() / "87654321A.ZIP"};
        // Both bases end in the test name, matching the folder that publish() writes under.
        settings_.httpsBase = "https://127.0.0.1:" + servers_["HTTPS_PORT"] + "/" + caseName_;
        settings_.httpBase = "http://127.0.0.1:" + servers_["HTTP_PORT"] + "/" + caseName_;
        settings_.key = kKey;
        settings_.caFile = servers_["CA_FILE"];
        settings_.readTimeout = std::chrono::seconds(20);
        settings_.connectTimeout = std::chrono::seconds(10);
    }

    // Skipped tests return from SetUp before caseName_ is set, so the guard keeps them from
    // removing shared roots. Removal errors are ignored.
    void TearDown() override {
        std::error_code ignored;
        if (!caseName_.empty()) {
            std::filesystem::remove_all(servers_["WWW_ROOT"] + "/" + caseName_, ignored);
            std::filesystem::remove_all(ftpFolder(), ignored);
        }
    }

    std::string port(const char* key) { return servers_[key]; }
    std::filesystem::path ftpFolder() { return servers_["FTP_ROOT"] + "/" + serviceTax_; }

    // Publishes connection parameters in plain text `text` at the HTTPS or HTTP path.
    void publish(const std::string& text, bool https = true) {
        // The HTTPS base is served from "prenos" and the HTTP base from "ftp". Each gets kvo.ftp,
        // encoded with kKey and followed by CRLF.
        const auto dir =
            std::filesystem::path(servers_["WWW_ROOT"]) / caseName_ / (https ? "prenos" : "ftp");
        std::filesystem::create_directories(dir);
        writeFile(dir / "kvo.ftp", encodeString(text, kKey) + "\r\n");
    }
    void publishFtp(const std::string& portKey, bool https = true) {
        // Five fields: host, user, password, the chosen server port and an empty root.
        publish("127.0.0.1;anonymous;" + kFtpPassword + ";" + port(portKey.c_str()) + ";", https);
    }

    std::filesystem::path putPackage(const std::string& bytes,
                                     const std::string& name = "87654321A.zip") {
        std::filesystem::create_directories(ftpFolder());
        const auto file = ftpFolder() / name;
        writeFile(file, bytes);
        // The fixed modification time is what puts the expected creation-time line into the run
        // log.
        const utimbuf times{kServerTime, kServerTime};
        utime(file.c_str(), &times);
        // The FTP server reads as its unprivileged user, whatever the umask of the test.
        using std::filesystem::perms;
        std::filesystem::permissions(ftpFolder(), perms::owner_all | perms::group_read |
                                                      perms::group_exec | perms::others_read |
                                                      perms::others_exec);
        std::filesystem::permissions(
            file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
        return file;
    }

    bool download() { return FTPgetfile(request_, settings_, ui_); }
    bool download(const std::function<void(HookedSession&)>& hook) {
        return FTPgetfile(request_, settings_, ui_, [&](const TFTPdata& p) {
            // The real curl session is wrapped, so the hook can set afterDescribe or progressGate
            // before FTPgetfile uses the session.
            auto session = std::make_unique<HookedSession>(makeCurlFtpSession(p, settings_));
            hook(*session);
            return session;
        });
    }

    void expectPasswordNeverShown() {
        // Both caption and text are searched, so the password may appear in neither a log line nor
        // a message box.
        for (const auto& call : ui_.calls())
            EXPECT_EQ((call.caption + call.text).find(kFtpPassword), std::string::npos)
                << call.text;
    }

    std::map<std::string, std::string> servers_;
    std::string caseName_;
    std::string serviceTax_;
    test::TempDir tmp_;
    DownloadRequest request_;
    DownloadSettings settings_;
    ScriptedUi ui_;
};

// The exact run log of a successful download. The date line follows from kServerTime formatted in
// UTC.
std::vector<std::string> wholeDownloadLog() {
    return {"Branje podatkov iz FTP strežnika...",
            "Prijava na strežnik...",
            "Prijava na strežnik uspešna...",
            "Začetek prepisovanja...",
            "",
            "Datum in ura kreiranja podatkov za prenos: 05.03.2024 14:07:09",
            "",
            "Konec prepisovanja...",
            ""};
}

TEST_F(DownloadNetTest, WholeDownloadOverExplicitAndImplicitTls) {
    // 1 MiB plus 17 bytes, so the size is not a round block count.
    const std::string bytes = content(1024 * 1024 + 17);
    putPackage(bytes);
    // A file differing only in the case of its extension sits beside the real one and must not be
    // the one fetched.
    putPackage("not this one", "87654321A.ZIP");
    for (const char* key : {"FTP_EXPLICIT_PORT", "FTP_IMPLICIT_PORT"}) {
        SCOPED_TRACE(key);
        // The UI is reset so each pass's log and progress calls are checked on their own.
        ui_ = ScriptedUi();
        publishFtp(key);
        settings_.implicitTlsPort = std::stol(port("FTP_IMPLICIT_PORT"));
        // A stale target must be replaced by the downloaded bytes, not appended to.
        writeFile(request_.target, "stale");
        ASSERT_TRUE(download());
        EXPECT_EQ(ui_.runLog(), wholeDownloadLog());
        EXPECT_TRUE(ui_.messages().empty());
        EXPECT_EQ(readFile(request_.target), bytes);
        // Progress gets exactly one maximum, equal to the file size. Its last position reaches
        // that size, and its last visibility call hides it (0).
        const auto maxima = ui_.callsOf(ScriptedUi::CallKind::ProgressMaximum);
        ASSERT_EQ(maxima.size(), 1u);
        EXPECT_EQ(maxima[0].number, static_cast<std::int64_t>(bytes.size()));
        const auto positions = ui_.callsOf(ScriptedUi::CallKind::ProgressPosition);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back().number, static_cast<std::int64_t>(bytes.size()));
        const auto visible = ui_.callsOf(ScriptedUi::CallKind::ProgressVisible);
        ASSERT_FALSE(visible.empty());
        EXPECT_EQ(visible.back().number, 0);
        expectPasswordNeverShown();
    }
}

// With a root the service's folder must be in the login folder, and the package is fetched from
// root + "\\" + tax number, changed to in one step (a Windows server's path).
TEST_F(DownloadNetTest, RootFolderIsJoinedWithABackslash) {
    putPackage("not from here");
    // One folder whose name contains a literal backslash. Only a single change to "pub\<tax
    // number>" reaches it, while the plain tax-number folder holds a decoy.
    const auto rooted = std::filesystem::path(servers_["FTP_ROOT"]) / ("pub\\" + serviceTax_);
    std::filesystem::create_directories(rooted);
    std::filesystem::permissions(rooted, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    writeFile(rooted / "87654321A.zip", "from the root");
    std::filesystem::permissions(rooted / "87654321A.zip", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::others_read);
    publish("127.0.0.1;anonymous;" + kFtpPassword + ";" + port("FTP_EXPLICIT_PORT") + ";pub");
    const bool whole = download();
    // Removed here because TearDown only removes the tax-number folder. The result is stored first
    // so the check comes after cleanup.
    std::filesystem::remove_all(rooted);
    EXPECT_TRUE(whole);
    EXPECT_EQ(readFile(request_.target), "from the root");
}

TEST_F(DownloadNetTest, PlainHttpIsTheFallbackForParameters) {
    putPackage("package");
    // Parameters exist only at the HTTP path, so HTTPS finds nothing and the HTTP base must supply
    // them.
    publishFtp("FTP_EXPLICIT_PORT", /*https=*/false);
    EXPECT_TRUE(download());
    EXPECT_EQ(readFile(request_.target), "package");
}

TEST_F(DownloadNetTest, UntrustedParameterServerIsNotUsed) {
    putPackage("package");
    publishFtp("FTP_EXPLICIT_PORT", /*https=*/true);
    // This server's certificate is not signed by CA_FILE, so fetching the parameters from it
    // yields nothing. The download then fails before any UI call.
    settings_.httpsBase = "https://127.0.0.1:" + port("HTTPS_SELFSIGNED_PORT") + "/" + caseName_;
    EXPECT_FALSE(fetchConnectionParameters(settings_).has_value());
    EXPECT_FALSE(download());
    EXPECT_TRUE(ui_.calls().empty());
}

TEST_F(DownloadNetTest, NoParametersMeansNoLogLine) {
    putPackage("package");
    EXPECT_FALSE(download());  // both addresses answer 404
    // Parameters without a host are treated like no parameters at all: no log, no target file.
    publish(";anonymous;" + kFtpPassword + ";21;");
    EXPECT_FALSE(download());  // no host
    EXPECT_TRUE(ui_.calls().empty());
    EXPECT_FALSE(std::filesystem::exists(request_.target));
}

TEST_F(DownloadNetTest, NoFolderForTheService) {
    publishFtp("FTP_EXPLICIT_PORT");
    EXPECT_FALSE(download());
    // Login starts but the success line never appears, and no message box is shown.
    EXPECT_EQ(ui_.runLog(),
              (std::vector<std::string>{"Branje podatkov iz FTP strežnika...",
                                        "Prijava na strežnik...", "Konec prepisovanja...", ""}));
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(DownloadNetTest, NoArchiveForTheCompany) {
    putPackage("other company", "11111111A.zip");
    // Neither another company's archive nor the right base name with an upper-case extension
    // counts as the package.
    putPackage("upper-case extension is not the name", "87654321A.ZIP");
    publishFtp("FTP_EXPLICIT_PORT");
    EXPECT_FALSE(download());
    EXPECT_EQ(ui_.runLog(), (std::vector<std::string>{
                                "Branje podatkov iz FTP strežnika...", "Prijava na strežnik...",
                                "Prijava na strežnik uspešna...", "", "Ni podatkov za prenos!",
                                "Konec prepisovanja...", ""}));
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(DownloadNetTest, ServerWithCertificateForAnotherHostIsRefused) {
    putPackage("package");
    publishFtp("FTP_OTHERHOST_PORT");
    EXPECT_FALSE(download());
    const auto& log = ui_.runLog();
    // Five lines: read, login, the FTP error line, end, and the trailing blank. The error text
    // must not contain the password either.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1], "Prijava na strežnik...");
    EXPECT_EQ(log[2].rfind("Napaka pri delu s FTP strežnikom: ", 0), 0u) << log[2];
    EXPECT_EQ(log[3], "Konec prepisovanja...");
    EXPECT_FALSE(std::filesystem::exists(request_.target));
    expectPasswordNeverShown();
}

// The transfer is cut short with the size known: by an error part-way, and by the server
// sending fewer bytes than SIZE said (no error at all).
TEST_F(DownloadNetTest, CutShortTransferIsNotWhole) {
    const std::string bytes = content(2 * 1024 * 1024);
    const auto serverFile = putPackage(bytes);
    publishFtp("FTP_EXPLICIT_PORT");

    EXPECT_FALSE(download([](HookedSession& s) {
        // The gate passes only the zero count, so the first received data aborts the transfer and
        // leaves a partial target file.
        s.progressGate = [](std::int64_t received) { return received == 0; };
    }));
    const auto local = std::filesystem::file_size(request_.target);
    ASSERT_LT(local, bytes.size());
    auto log = ui_.runLog();
    ASSERT_EQ(log.size(), 11u);
    ASSERT_EQ(log[7].rfind("Napaka pri prepisu: ", 0), 0u) << log[7];
    // The error text after the log prefix is reused verbatim in the single message box.
    const std::string error = log[7].substr(std::string("Napaka pri prepisu: ").size());
    EXPECT_EQ(log[8], "Prenesena datoteka ni cela (" + std::to_string(local) + " od " +
                          std::to_string(bytes.size()) + " bajtov).");
    EXPECT_EQ(ui_.messages(), std::vector<std::string>{kDownloadFailedMessage + error});

    ui_ = ScriptedUi();
    EXPECT_FALSE(download([&](HookedSession& s) {
        // describe has already reported the full size when the server file is cut to 1000 bytes.
        // The server then sends 1000 bytes without any error, so the log has no error line (10
        // lines) and the message uses the fixed sentence.
        s.afterDescribe = [&] { std::filesystem::resize_file(serverFile, 1000); };
    }));
    log = ui_.runLog();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[7],
              "Prenesena datoteka ni cela (1000 od " + std::to_string(bytes.size()) + " bajtov).");
    EXPECT_EQ(ui_.messages(), std::vector<std::string>{kDownloadFailedMessage +
                                                       std::string("Prenesena datoteka ni cela.")});
}

TEST_F(DownloadNetTest, WholeFileAfterALateErrorCountsAsDownloaded) {
    const std::string bytes = content(1024 * 1024);
    putPackage(bytes);
    publishFtp("FTP_EXPLICIT_PORT");
    const auto total = static_cast<std::int64_t>(bytes.size());
    EXPECT_TRUE(download([total](HookedSession& s) {
        // The gate refuses only once every byte has arrived, so an error is reported after a whole
        // file. The download still succeeds, with the error logged and no message box.
        s.progressGate = [total](std::int64_t received) { return received < total; };
    }));
    EXPECT_EQ(readFile(request_.target), bytes);
    const auto& log = ui_.runLog();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[7].rfind("Napaka pri prepisu: ", 0), 0u) << log[7];
    EXPECT_TRUE(ui_.messages().empty());
}

}  // namespace
}  // namespace kvo
