// Child processes on POSIX: fork and exec, the streams set up between them.

#include "../child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "xbase/io/utf8_path.h"

namespace kvo::test {

// Per-child state kept out of the header: the pid, the read end of the error pipe (-1 when there
// is none), and the exit status once wait() has reaped the child.
struct ChildProcess::Handles {
    pid_t pid = -1;
    int errorPipe = -1;
    bool finished = false;
    int status = 0;
};

// Joins the two parts with a slash and adds no suffix, so "bin" and "tools/run" give
// "bin/tools/run".
std::filesystem::path buildProgram(std::string_view buildFolder, std::string_view relative) {
    return xbase::pathFromUtf8(std::string(buildFolder) + "/" + std::string(relative));
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const ChildStreams& streams)
    : handles_(std::make_unique<Handles>()) {
    // Everything the child needs is made before the fork: after it, only system calls.
    std::string file = xbase::utf8Of(program);
    // argv[0] is the program's own path, and the caller's arguments follow in order.
    std::vector<std::string> texts{file};
    texts.insert(texts.end(), args.begin(), args.end());
    // These pointers point into texts, which lives until the constructor returns and so is still
    // there when the child calls execv.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    // execv reads arguments up to a null pointer.
    argv.push_back(nullptr);
    // An empty output path sends the child's standard output to /dev/null.
    const std::string output = streams.output.empty() ? "/dev/null" : xbase::utf8Of(streams.output);
    int pipeEnds[2] = {-1, -1};
    // The pipe is made only when standard error is wanted back; otherwise pipeEnds stay -1 and are
    // never used.
    if (streams.errorToPipe && ::pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe for " + file + ": " + std::strerror(errno));

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + file + ": " + std::strerror(errno));
    if (pid == 0) {
        // The file is opened for appending and is never truncated, so output from earlier children
        // stays.
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // If the open fails, the child keeps the parent's standard output.
        if (out >= 0)
            ::dup2(out, 1);
        // The pipe takes precedence over errorToOutput; dup2(1, 2) copies descriptor 1 after its
        // redirection, so errors go to the output file.
        if (streams.errorToPipe) {
            ::dup2(pipeEnds[1], 2);
            ::close(pipeEnds[0]);
        } else if (streams.errorToOutput) {
            ::dup2(1, 2);
        }
        ::execv(file.c_str(), argv.data());
        ::_exit(127);
    }
    handles_->pid = pid;
    // The parent closes its copy of the write end, so read() on the pipe sees end-of-file once the
    // child's copies are closed.
    if (streams.errorToPipe) {
        ::close(pipeEnds[1]);
        handles_->errorPipe = pipeEnds[0];
    }
}

// A child still running when the object goes is killed and reaped first.
ChildProcess::~ChildProcess() {
    if (!handles_->finished) {
        kill();
        wait();
    }
    if (handles_->errorPipe >= 0)
        ::close(handles_->errorPipe);
}

// Reads standard error until the collected text contains `line` followed by a newline, e.g.
// "ready\n". The text accumulates in errorText_ across calls, and all of it is returned.
std::string ChildProcess::readErrorUntil(const std::string& line) {
    char buffer[512];
    while (handles_->errorPipe >= 0 && errorText_.find(line + "\n") == std::string::npos) {
        const ssize_t n = ::read(handles_->errorPipe, buffer, sizeof buffer);
        // Zero means end-of-file and a negative value means an error; either one ends the loop
        // with whatever text has arrived.
        if (n <= 0)
            break;
        errorText_.append(buffer, static_cast<std::size_t>(n));
    }
    return errorText_;
}

void ChildProcess::kill() {
    // Once the child is reaped, its pid is no longer this child's, so nothing is signalled.
    if (handles_->finished)
        return;
    ::kill(handles_->pid, SIGKILL);
}

int ChildProcess::wait() {
    if (!handles_->finished) {
        int status = 0;
        // The wait is retried when a signal interrupts it; the status is cached, so later calls
        // just return it.
        while (::waitpid(handles_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        handles_->finished = true;
        // A normal exit gives its code, and exec failing gives 127 through _exit; a child ended by
        // a signal, such as the SIGKILL from kill(), gives -1.
        handles_->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return handles_->status;
}

}  // namespace kvo::test
