// Crash reports on POSIX: the stack from the C library's backtrace where it has one, and the
// handlers of the fatal signals, which write the report with system calls only.

#include "kvo/app/crash_handlers.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kvo/app/crash_text.h"
#include "xbase/io/process.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KVO_HAS_BACKTRACE 1
#else
#define KVO_HAS_BACKTRACE 0
#endif

namespace kvo::crash {

namespace {

constexpr int kMaxFrames = 64;

// Copies for the signal handler, which must not allocate.
char folderText[1024] = {};
char versionText[64] = {};

#if KVO_HAS_BACKTRACE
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
    const long long now = static_cast<long long>(std::time(nullptr));
    FixedText path;
    path.add(folderText).add("/");
    addReportName(path, now, xbase::process::id());

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        FixedText head;
        addReportHead(head, now, versionText, signalName(signal));
        writeAll(fd, head.c_str(), head.size());
#if KVO_HAS_BACKTRACE
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, fd);
#endif
        ::close(fd);
    }
    FixedText message;
    addToldLine(message, path.c_str(), fd >= 0);
    writeAll(STDERR_FILENO, message.c_str(), message.size());
    // The handler was reset on entry: the signal ends the process as it would have.
    ::raise(signal);
}

}  // namespace

std::string currentStack() {
#if KVO_HAS_BACKTRACE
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
    return "  (no stack trace on this platform)\n";
#endif
}

void installFatalHandlers(std::string_view folder, std::string_view version) {
    std::snprintf(folderText, sizeof(folderText), "%.*s", static_cast<int>(folder.size()),
                  folder.data());
    std::snprintf(versionText, sizeof(versionText), "%.*s", static_cast<int>(version.size()),
                  version.data());
#if KVO_HAS_BACKTRACE
    // The first call loads the unwinder, which allocates: do it now, not in a signal handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
#endif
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
}

}  // namespace kvo::crash
