/*
 * Runs a program with CreateProcessW in the given folder. Its stdout and stderr go to two pipes
 * whose write ends alone are inheritable. The command line is rebuilt from the UTF-8 arguments,
 * with each one quoted so the C runtime splits it back into the same words. Both pipes are drained
 * at once before the exit code is read.
 */
#include "../run_program.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

#include "xbase/io/utf8_path.h"
#include "xbase/io/windows/wide_text.h"

namespace xbase::testing {

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument) {
    // A non-empty word with no space, tab or quote passes unchanged. An empty word becomes two
    // quote marks, so it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes only double before a quote. For a\"b the backslash is held, then the quote
        // gets three backslashes, giving "a\\\"b", which the parser reads back as a\"b.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::string drain(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    // ReadFile fails once the write end is gone and the pipe is empty, and that ends the loop. A
    // zero-byte read ends it too.
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    ::CloseHandle(pipe);
    return text;
}

}  // namespace

ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
    const std::string name = utf8Of(program);
    // Both pipes are made inheritable here. The two calls below then take inheritance off the read
    // ends, so the child inherits only the write ends.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !::CreatePipe(&errRead, &errWrite, &inherit, 0))
        throw std::runtime_error("cannot start " + name + ": no pipe");
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring command = quoted(program.wstring());
    for (const std::string& argument : arguments)
        command += L" " + quoted(wideFromUtf8(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const std::wstring where = folder.wstring();
    // The first argument names the executable directly, so no search is made. The command line
    // still starts with the program, because the runtime reads it as argv[0].
    const BOOL started =
        ::CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                         nullptr, where.c_str(), &startup, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    // The parent closes its own write ends above even when the start fails. Otherwise the drains
    // below would never see the pipe end.
    if (!started) {
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        throw std::runtime_error("cannot start " + name + ": error " +
                                 std::to_string(::GetLastError()));
    }
    ProgramRun run;
    // Both pipes are drained at the same time. A child blocked writing to a full error pipe would
    // otherwise never close its output pipe.
    std::thread errors([&] { run.err = drain(errRead); });
    run.out = drain(outRead);
    errors.join();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    // GetExitCodeProcess failing gives -1. A process killed from outside reports whatever code it
    // was ended with.
    run.status = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

}  // namespace xbase::testing
