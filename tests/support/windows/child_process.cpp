// Child processes on Windows: CreateProcessW with a command line quoted as the C runtime of the
// child splits it, the streams handed over as inheritable handles.

#include "../child_process.h"

#include <windows.h>

#include <stdexcept>

#include "xbase/io/utf8_path.h"

namespace kvo::test {

namespace {

// The status a killed child ends with; wait() answers -1 for it.
constexpr UINT kKilledStatus = 0xDEAD;

// Converts UTF-8 to UTF-16 in two passes. The first call has no buffer and returns the length
// needed in wide characters, and the second call fills a string of that length. For example, "é"
// is 2 bytes of UTF-8 and gives n = 1.
std::wstring wide(std::string_view text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// One argument quoted so that the child's runtime gives it back unchanged: in quotes, a quote
// escaped, and backslashes doubled where they come before a quote.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    // Each argument is always quoted, so spaces and empty arguments survive the split.
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // The run of backslashes before a quote is doubled, and one more escapes the quote. a\"b
        // gives a\\\"b: 1*2+1 = 3 backslashes, then the quote.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& program) {
    throw std::runtime_error(what + " " + xbase::utf8Of(program) + " (Windows error " +
                             std::to_string(GetLastError()) + ")");
}

}  // namespace

// The process handle, the parent's read end of the error pipe (null when there is none), and the
// cached exit status.
struct ChildProcess::Handles {
    HANDLE process = nullptr;
    HANDLE errorPipe = nullptr;
    bool finished = false;
    int status = 0;
};

std::filesystem::path buildProgram(std::string_view buildFolder, std::string_view relative) {
    // The built program on Windows carries the .exe suffix.
    return xbase::pathFromUtf8(std::string(buildFolder) + "/" + std::string(relative) + ".exe");
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const ChildStreams& streams)
    : handles_(std::make_unique<Handles>()) {
    std::wstring line;
    // The program path is also the first word of the command line, as argv[0].
    appendQuoted(line, program.wstring());
    for (const std::string& arg : args) {
        line += L' ';
        appendQuoted(line, wide(arg));
    }

    // Handles made with these attributes are inheritable, so they reach the child because
    // CreateProcessW below passes TRUE for inheritance.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // NUL is the null device, used when no output file is given.
    const std::wstring outputName = streams.output.empty() ? L"NUL" : streams.output.wstring();
    // With append-only access every write goes to the end of the file. OPEN_ALWAYS creates the
    // file or keeps its content, and the sharing flags let others read and write it meanwhile.
    const HANDLE output =
        CreateFileW(outputName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        fail("cannot open the output file of", program);
    HANDLE pipeRead = nullptr;
    HANDLE pipeWrite = nullptr;
    if (streams.errorToPipe) {
        // If the pipe fails, the output handle is closed before the throw.
        if (!CreatePipe(&pipeRead, &pipeWrite, &inherit, 0)) {
            CloseHandle(output);
            fail("cannot make a pipe for", program);
        }
        // Only the child's end is inherited, so the pipe ends when the child does.
        SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Standard input is passed through from the test program.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    // The pipe takes precedence, then the output file, and otherwise the child shares the parent's
    // standard error.
    startup.hStdError = streams.errorToPipe     ? pipeWrite
                        : streams.errorToOutput ? output
                                                : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // The command line must be writable, hence line.data(). Passing the program path as well means
    // the first word of the line is not used to find the program.
    const BOOL started = CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &info);
    // The parent's copies of the child's ends are closed whether or not the start succeeded. The
    // child holds its own inherited copies, so reads see the pipe end once those are closed.
    CloseHandle(output);
    if (pipeWrite != nullptr)
        CloseHandle(pipeWrite);
    if (!started) {
        if (pipeRead != nullptr)
            CloseHandle(pipeRead);
        fail("cannot start", program);
    }
    // The thread handle is not needed; only the process handle is kept for waiting and killing.
    CloseHandle(info.hThread);
    handles_->process = info.hProcess;
    handles_->errorPipe = pipeRead;
}

ChildProcess::~ChildProcess() {
    if (!handles_->finished) {
        kill();
        wait();
    }
    if (handles_->errorPipe != nullptr)
        CloseHandle(handles_->errorPipe);
    // Once the constructor has returned, the process handle is always set.
    CloseHandle(handles_->process);
}

std::string ChildProcess::readErrorUntil(const std::string& line) {
    char buffer[512];
    while (handles_->errorPipe != nullptr && errorText_.find(line + "\n") == std::string::npos) {
        DWORD n = 0;
        // A read that fails or gives 0 bytes means the write end is closed or broken; the text
        // gathered so far is returned.
        if (!ReadFile(handles_->errorPipe, buffer, sizeof buffer, &n, nullptr) || n == 0)
            break;
        // Carriage returns are dropped, so the child's CRLF line ends become "\n" and the search
        // for line + "\n" matches as it does on POSIX.
        for (DWORD i = 0; i < n; ++i) {
            if (buffer[i] != '\r')
                errorText_ += buffer[i];
        }
    }
    return errorText_;
}

void ChildProcess::kill() {
    if (!handles_->finished)
        TerminateProcess(handles_->process, kKilledStatus);
}

int ChildProcess::wait() {
    if (!handles_->finished) {
        // Blocks with no time limit until the process ends.
        WaitForSingleObject(handles_->process, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(handles_->process, &status);
        handles_->finished = true;
        // A child that exits on its own with kKilledStatus is also reported as -1.
        handles_->status = status == kKilledStatus ? -1 : static_cast<int>(status);
    }
    return handles_->status;
}

}  // namespace kvo::test
