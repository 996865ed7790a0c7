/*
 * Runs one package download: fetches the connection parameters, makes a session through the
 * factory, logs in, checks that the service's folder is listed, changes into it, checks that the
 * zip is listed, then fetches it. fetchFile removes the old target, asks the server for size and
 * time, downloads with UI progress and judges the result by the local size. FtpErrors are logged,
 * not thrown, and the session is disconnected after the steps end, normally or by FtpError.
 */
#include "kvo/acquisition/package_download.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "kvo/acquisition/connection_parameters.h"

namespace kvo {
namespace {

bool hasEntry(const std::vector<FtpEntry>& entries, const std::string& name, bool folder) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const FtpEntry& e) { return e.folder == folder && e.name == name; });
}

// A missing or unreadable file counts as 0 bytes.
std::int64_t localSize(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// Steps from "Začetek prepisovanja..." to the verdict on the local file. True when whole.
bool fetchFile(FtpSession& session, const std::string& file, const DownloadRequest& request,
               Ui& ui) {
    ui.setProgressPosition(0);
    ui.setProgressVisible(true);
    ui.appendLog("Začetek prepisovanja...");
    std::error_code ignored;
    // Removed first so the final check cannot be satisfied by a stale file; an absent file is not
    // an error.
    std::filesystem::remove(request.target, ignored);
    const RemoteFileFacts facts = session.describe(file);
    // With a size of 0 or none, progress is hidden and only existence is checked at the end.
    const std::int64_t expected = facts.size.value_or(0);
    if (expected > 0)
        ui.setProgressMaximum(expected);
    else
        ui.setProgressVisible(false);
    ui.appendLog("");
    ui.appendLog("Datum in ura kreiranja podatkov za prenos: " +
                 (facts.modified ? formatServerTime(*facts.modified) : std::string()));
    ui.appendLog("");

    std::string reason;
    try {
        session.retrieve(file, request.target, [&ui](std::int64_t received) {
            ui.setProgressPosition(received);
            ui.processEvents();
            return true;
        });
    } catch (const FtpError& e) {
        ui.appendLog(std::string("Napaka pri prepisu: ") + e.what());
        reason = e.what();
    }
    // A local file of exactly the reported size counts as whole even if retrieve() threw;
    // otherwise the shortfall is logged, e.g. 600 of 1000 bytes, and the error text, if any, stays
    // the reason.
    if (expected > 0) {
        const std::int64_t got = localSize(request.target);
        if (got == expected) {
            reason.clear();
        } else {
            ui.appendLog("Prenesena datoteka ni cela (" + std::to_string(got) + " od " +
                         std::to_string(expected) + " bajtov).");
            if (reason.empty())
                reason = "Prenesena datoteka ni cela.";
        }
    } else if (reason.empty() && !std::filesystem::exists(request.target, ignored)) {
        reason = "Prenesena datoteka ne obstaja.";
    }
    if (!reason.empty())
        ui.message("", kDownloadFailedMessage + reason, MessageKind::Plain);
    ui.setProgressVisible(false);
    return reason.empty();
}

}  // namespace

// tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; tm_mon 0 prints "01".
std::string formatServerTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

bool FTPgetfile(const DownloadRequest& request, const DownloadSettings& settings, Ui& ui,
                const FtpSessionFactory& connect) {
    const std::optional<TFTPdata> parameters = fetchConnectionParameters(settings);
    // No parameters or an empty host ends the run before any log line or connection.
    if (!parameters || parameters->streznik.empty())
        return false;
    ui.appendLog("Branje podatkov iz FTP strežnika...");
    const std::string& tax = request.serviceTaxNumber;
    // Root and tax number are joined with a backslash, e.g. root "kvo" and "123" give "kvo\123",
    // sent as one CWD.
    const std::string remote = parameters->root.empty() ? tax : parameters->root + "\\" + tax;
    bool whole = false;
    std::unique_ptr<FtpSession> session;
    try {
        session = connect(*parameters);
        ui.setProgressVisible(false);
        ui.appendLog("Prijava na strežnik...");
        session->connect();
        // The folder is looked up by the bare tax number in the login listing even when root is
        // set; when absent, the run ends with false and no message.
        if (hasEntry(session->list(), tax, true)) {
            session->changeFolder(remote);
            ui.appendLog("Prijava na strežnik uspešna...");
            const std::string file = request.baseName + ".zip";
            if (hasEntry(session->list(), file, false)) {
                whole = fetchFile(*session, file, request, ui);
            } else {
                ui.appendLog("");
                ui.appendLog("Ni podatkov za prenos!");
            }
        }
    } catch (const FtpError& e) {
        ui.appendLog(std::string("Napaka pri delu s FTP strežnikom: ") + e.what());
        whole = false;
    }
    // Reached after success or FtpError, so the connection is closed on both.
    if (session)
        session->disconnect();
    ui.appendLog("Konec prepisovanja...");
    ui.appendLog("");
    return whole;
}

bool FTPgetfile(const DownloadRequest& request, const DownloadSettings& settings, Ui& ui) {
    return FTPgetfile(request, settings, ui, [&settings](const TFTPdata& parameters) {
        return makeCurlFtpSession(parameters, settings);
    });
}

}  // namespace kvo
