// Crash reports on Windows: an unhandled structured exception (invalid memory access, stack
// overflow, ...) and abort() write the report from a filter and a signal handler that use only
// the system's calls and fixed buffers. The stack is walked from the failure's own context;
// without symbols each frame is its module's file name and the offset into it, which the
// maker resolves with the program's map.

#include "kvo/app/crash_handlers.h"

#include <windows.h>

#include <csignal>
#include <ctime>

#include "kvo/app/crash_text.h"
#include "xbase/io/process.h"

namespace kvo::crash {

namespace {

constexpr int kMaxFrames = 64;

// Copies for the handlers, which must not allocate.
wchar_t folderWide[1024] = {};
char versionText[64] = {};

const char* exceptionName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
            return "invalid memory access";
        case EXCEPTION_IN_PAGE_ERROR:
            return "a mapped file could not be read";
        case EXCEPTION_STACK_OVERFLOW:
            return "stack overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
            return "illegal instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
            return "arithmetic fault";
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return "misaligned access";
        default:
            return "unhandled structured exception";
    }
}

// "  kvo-batch.exe+0x1a2b" for a code address, the module's file name in UTF-8.
void addFrame(FixedText& text, const void* address) {
    text.add("  ");
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module) ||
        module == nullptr) {
        text.hex(reinterpret_cast<unsigned long long>(address)).add("\n");
        return;
    }
    wchar_t wide[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, wide, MAX_PATH);
    const wchar_t* base = wide;
    for (DWORD i = 0; i < length; ++i) {
        if (wide[i] == L'\\' || wide[i] == L'/')
            base = wide + i + 1;
    }
    char name[MAX_PATH * 3] = {};
    if (WideCharToMultiByte(CP_UTF8, 0, base, -1, name, sizeof(name), nullptr, nullptr) <= 0)
        name[0] = '\0';
    text.add(name[0] ? name : "?").add("+");
    text.hex(static_cast<unsigned long long>(static_cast<const char*>(address) -
                                             reinterpret_cast<const char*>(module)));
    text.add("\n");
}

// The return addresses of the stack that `start` describes, the failing instruction first.
int framesOf(const CONTEXT& start, void** frames, int max) {
#if defined(_M_X64) || defined(__x86_64__)
    CONTEXT context = start;
    int count = 0;
    while (count < max && context.Rip != 0) {
        frames[count++] = reinterpret_cast<void*>(context.Rip);
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (function == nullptr) {
            // A leaf function keeps no frame: its return address is on top of the stack.
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += sizeof(DWORD64);
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisherFrame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context,
                         &handlerData, &establisherFrame, nullptr);
    }
    return count;
#else
    // Elsewhere the handler's own stack, which holds the failure's below the dispatcher.
    (void)start;
    return RtlCaptureStackBackTrace(0, static_cast<DWORD>(max), frames, nullptr);
#endif
}

void writeText(HANDLE handle, const FixedText& text) {
    DWORD written = 0;
    WriteFile(handle, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Writes the report of `failure` with its stack and tells standard error where it went.
void writeReport(const char* failure, void* const* frames, int count) {
    const long long now = static_cast<long long>(std::time(nullptr));
    FixedText name;
    addReportName(name, now, xbase::process::id());
    wchar_t path[1024 + 64] = {};
    std::size_t length = 0;
    for (const wchar_t* c = folderWide; *c && length < 1024; ++c)
        path[length++] = *c;
    if (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
        path[length++] = L'\\';
    for (const char* c = name.c_str(); *c; ++c)  // the name is ASCII
        path[length++] = static_cast<wchar_t>(*c);
    path[length] = L'\0';

    const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool written = file != INVALID_HANDLE_VALUE;
    if (written) {
        FixedText head;
        addReportHead(head, now, versionText, failure);
        writeText(file, head);
        for (int i = 0; i < count; ++i) {
            FixedText line;
            addFrame(line, frames[i]);
            writeText(file, line);
        }
        CloseHandle(file);
    }
    char pathText[(1024 + 64) * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, path, -1, pathText, sizeof(pathText), nullptr, nullptr);
    FixedText message;
    addToldLine(message, pathText, written);
    writeText(GetStdHandle(STD_ERROR_HANDLE), message);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info) {
    void* frames[kMaxFrames];
    const int count =
        info && info->ContextRecord ? framesOf(*info->ContextRecord, frames, kMaxFrames) : 0;
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    FixedText failure;
    failure.add("exception ").hex(code).add(" (").add(exceptionName(code)).add(")");
    writeReport(failure.c_str(), frames, count);
    // The process ends with the exception's code as its status, without the system's dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
    void* frames[kMaxFrames];
    const int count = RtlCaptureStackBackTrace(0, kMaxFrames, frames, nullptr);
    writeReport("SIGABRT (abort)", frames, count);
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

}  // namespace

std::string currentStack() {
    void* frames[kMaxFrames];
    const int count = RtlCaptureStackBackTrace(1, kMaxFrames, frames, nullptr);
    if (count == 0)
        return "  (no stack trace)\n";
    std::string out;
    for (int i = 0; i < count; ++i) {
        FixedText line;
        addFrame(line, frames[i]);
        out += line.c_str();
    }
    return out;
}

void installFatalHandlers(std::string_view folder, std::string_view version) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, folder.data(),
                                           static_cast<int>(folder.size()), folderWide, 1023);
    folderWide[length > 0 ? length : 0] = L'\0';
    std::size_t n = 0;
    for (; n < version.size() && n + 1 < sizeof(versionText); ++n)
        versionText[n] = version[n];
    versionText[n] = '\0';
    // Room on the stack for the filter after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
}

}  // namespace kvo::crash
