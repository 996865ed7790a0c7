/*
 * Routes every unhandled failure to one report writer. installCrashHandlers stores the folder,
 * version and notifier in function-local state, then installs onTerminate and the platform's fatal
 * handlers. onTerminate and reportUnhandledFailure both go through reportAndTell, which writes the
 * report, prints its path and calls the notifier.
 */
#include "kvo/app/crash_report.h"

#include <cxxabi.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <typeinfo>

#include "kvo/app/crash_handlers.h"
#include "kvo/app/crash_text.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

struct Installed {
    std::filesystem::path folder;
    std::string version;
    std::function<void(const std::filesystem::path&)> tell;
};

Installed& installed() {
    static Installed state;
    return state;
}

std::string demangled(const char* name) {
    int status = 0;
    // __cxa_demangle allocates with malloc and returns null on failure; the raw name is kept in
    // that case, and freeing null does nothing.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && readable ? readable : name;
    std::free(readable);
    return out;
}

void tellOnStandardError(const std::filesystem::path& report) {
    if (report.empty())
        std::cerr << "KVO: the program failed; no crash report could be written." << std::endl;
    else
        std::cerr << "KVO: the program failed; crash report: " << xbase::utf8Of(report)
                  << std::endl;
}

std::filesystem::path reportAndTell(std::string_view what) {
    Installed& state = installed();
    std::filesystem::path folder = state.folder;
    if (folder.empty()) {
        std::error_code ec;
        // Before installCrashHandlers the folder is empty, so the system's temporary folder is
        // used; an error there leaves the path empty.
        folder = std::filesystem::temp_directory_path(ec);
    }
    const auto report = writeCrashReport(folder, state.version, what);
    tellOnStandardError(report);
    if (state.tell) {
        try {
            state.tell(report);
        } catch (...) {
            // Telling the user is best effort; the report is written already.
        }
    }
    return report;
}

[[noreturn]] void onTerminate() {
    // With no exception in flight, as after a direct std::terminate call, the report says only
    // that.
    reportAndTell(std::current_exception() ? describeCurrentException()
                                           : std::string("std::terminate called"));
    // The report is written: abort without a second one from the abort handler.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

std::string describeCurrentException() {
    try {
        const std::exception_ptr current = std::current_exception();
        if (!current)
            return "no exception";
        // Rethrowing is the only way to reach the exception's type and message from an
        // exception_ptr.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return "unhandled exception " + demangled(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "unhandled exception of an unknown type";
    }
}

std::filesystem::path writeCrashReport(const std::filesystem::path& folder,
                                       std::string_view version, std::string_view what,
                                       std::time_t when) {
    crash::FixedText name;
    crash::addReportName(name, static_cast<long long>(when), xbase::process::id());
    // The name is built from the time and the process id, so two processes failing in the same
    // second get different files.
    const std::filesystem::path path = folder / name.c_str();

    crash::FixedText stamp;
    crash::addStamp(stamp, static_cast<long long>(when), false);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return {};
    out << "KVO crash report\nTime: " << stamp.c_str() << " UTC\nVersion: " << version
        << "\nFailure: " << what << "\nStack:\n"
        << crash::currentStack();
    // Closing flushes the stream, so a write that fails on flush is caught by the check below and
    // yields an empty path.
    out.close();
    return out ? path : std::filesystem::path();
}

void installCrashHandlers(const std::filesystem::path& folder, std::string version,
                          std::function<void(const std::filesystem::path& report)> tell) {
    Installed& state = installed();
    state.folder = folder;
    state.version = std::move(version);
    state.tell = std::move(tell);
    // The state is filled before the handlers are installed, so a failure right afterwards finds
    // the folder and version.
    std::set_terminate(onTerminate);
    crash::installFatalHandlers(xbase::utf8Of(folder), state.version);
}

std::filesystem::path reportUnhandledFailure(std::string_view what) {
    return reportAndTell(what);
}

}  // namespace kvo
