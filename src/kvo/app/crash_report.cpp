#include "kvo/app/crash_report.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <typeinfo>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <cxxabi.h>
#include <execinfo.h>
#endif

namespace kvo {

namespace {

constexpr int kMaxFrames = 64;

struct Installed {
    std::filesystem::path folder;
    std::string version;
    std::function<void(const std::filesystem::path&)> tell;
    // Copies for the signal handler, which must not allocate.
    char folderText[1024] = {};
    char versionText[64] = {};
};

Installed& installed() {
    static Installed state;
    return state;
}

#if defined(__GLIBC__)
// "prog(_ZN3kvo3runEv+0x1c) [0x4011]" with the symbol demangled where it can be.
std::string readableFrame(const char* frame) {
    std::string text(frame);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1)
        return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status == 0 && demangled)
        text = text.substr(0, open + 1) + demangled + text.substr(plus);
    std::free(demangled);
    return text;
}
#endif

std::string stackTrace() {
#if defined(__GLIBC__)
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return "(no stack trace)\n";
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "  " + readableFrame(symbols[i]) + "\n";
    std::free(symbols);
    return out;
#else
    return "(no stack trace on this platform)\n";
#endif
}

// The civil date and time (UTC) of a time stamp, by arithmetic only, so that the signal handler
// can use it too.
struct Civil {
    long year;
    int month, day, hour, minute, second;
};

Civil civilOf(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long year = static_cast<long>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year,
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60),
            static_cast<int>(rest % 60)};
}

// A small text builder over a fixed buffer: no allocation, usable in a signal handler.
class FixedText {
  public:
    FixedText& add(const char* text) {
        while (*text && length_ + 1 < sizeof(buffer_))
            buffer_[length_++] = *text++;
        buffer_[length_] = '\0';
        return *this;
    }
    FixedText& number(long long value, int width = 0) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < 20);
        while (n < width && n < 20)
            digits[n++] = '0';
        if (negative)
            add("-");
        char one[2] = {0, 0};
        while (n > 0) {
            one[0] = digits[--n];
            add(one);
        }
        return *this;
    }
    const char* c_str() const { return buffer_; }
    std::size_t size() const { return length_; }

  private:
    char buffer_[1536] = {};
    std::size_t length_ = 0;
};

void addStamp(FixedText& text, long long when, bool forFileName) {
    const Civil c = civilOf(when);
    text.number(c.year, 4).add(forFileName ? "" : "-").number(c.month, 2);
    text.add(forFileName ? "" : "-").number(c.day, 2).add(forFileName ? "-" : " ");
    text.number(c.hour, 2).add(forFileName ? "" : ":").number(c.minute, 2);
    text.add(forFileName ? "" : ":").number(c.second, 2);
}

long long processId() {
#if defined(__unix__)
    return static_cast<long long>(getpid());
#else
    return 0;
#endif
}

void tellOnStandardError(const std::filesystem::path& report) {
    if (report.empty())
        std::cerr << "KVO: the program failed; no crash report could be written." << std::endl;
    else
        std::cerr << "KVO: the program failed; crash report: " << report.string() << std::endl;
}

std::filesystem::path reportAndTell(std::string_view what) {
    Installed& state = installed();
    std::filesystem::path folder = state.folder;
    if (folder.empty()) {
        std::error_code ec;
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
    reportAndTell(std::current_exception() ? describeCurrentException()
                                           : std::string("std::terminate called"));
    // The report is written: abort without a second one from the signal handler.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

#if defined(__unix__)
const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGFPE:
            return "SIGFPE (arithmetic fault)";
        case SIGABRT:
            return "SIGABRT (abort)";
        default:
            return "fatal signal";
    }
}

void writeAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

void onFatalSignal(int signal) {
    const Installed& state = installed();
    const long long now = static_cast<long long>(std::time(nullptr));
    FixedText path;
    path.add(state.folderText).add("/kvo-crash-");
    addStamp(path, now, true);
    path.add("-").number(processId()).add(".txt");

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        FixedText head;
        head.add("KVO crash report\nTime: ");
        addStamp(head, now, false);
        head.add(" UTC\nVersion: ").add(state.versionText).add("\nFailure: ");
        head.add(signalName(signal)).add("\nStack:\n");
        writeAll(fd, head.c_str(), head.size());
#if defined(__GLIBC__)
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, fd);
#endif
        ::close(fd);
    }
    FixedText message;
    message.add(fd >= 0 ? "KVO: the program failed; crash report: "
                        : "KVO: the program failed; no crash report could be written: ");
    message.add(path.c_str()).add("\n");
    writeAll(STDERR_FILENO, message.c_str(), message.size());
    // The handler was reset on entry: the signal ends the process as it would have.
    ::raise(signal);
}
#endif

}  // namespace

std::string describeCurrentException() {
    try {
        const std::exception_ptr current = std::current_exception();
        if (!current)
            return "no exception";
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        std::string type = typeid(e).name();
#if defined(__GLIBC__)
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.c_str(), nullptr, nullptr, &status);
        if (status == 0 && demangled)
            type = demangled;
        std::free(demangled);
#endif
        return "unhandled exception " + type + ": " + e.what();
    } catch (...) {
        return "unhandled exception of an unknown type";
    }
}

std::filesystem::path writeCrashReport(const std::filesystem::path& folder,
                                       std::string_view version, std::string_view what,
                                       std::time_t when) {
    FixedText name;
    name.add("kvo-crash-");
    addStamp(name, static_cast<long long>(when), true);
    name.add("-").number(processId()).add(".txt");
    const std::filesystem::path path = folder / name.c_str();

    FixedText stamp;
    addStamp(stamp, static_cast<long long>(when), false);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return {};
    out << "KVO crash report\nTime: " << stamp.c_str() << " UTC\nVersion: " << version
        << "\nFailure: " << what << "\nStack:\n"
        << stackTrace();
    out.close();
    return out ? path : std::filesystem::path();
}

void installCrashHandlers(const std::filesystem::path& folder, std::string version,
                          std::function<void(const std::filesystem::path& report)> tell) {
    Installed& state = installed();
    state.folder = folder;
    state.version = std::move(version);
    state.tell = std::move(tell);
    std::snprintf(state.folderText, sizeof(state.folderText), "%s", folder.string().c_str());
    std::snprintf(state.versionText, sizeof(state.versionText), "%s", state.version.c_str());
    std::set_terminate(onTerminate);
#if defined(__GLIBC__)
    // The first call loads the unwinder, which allocates: do it now, not in a signal handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
#endif
#if defined(__unix__)
    // Its own stack, so that a stack overflow can still be reported.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signal, &action, nullptr);
#endif
}

std::filesystem::path reportUnhandledFailure(std::string_view what) {
    return reportAndTell(what);
}

}  // namespace kvo
