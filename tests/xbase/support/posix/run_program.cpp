/*
 * Runs a program with fork() and execv(). The child points descriptors 1 and 2 at two pipes and
 * changes to the folder before the exec. The parent reads both pipes at the same time, the errors
 * on a second thread, until each reaches end of file, then reaps the child to get its status.
 */
#include "../run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace xbase::testing {

namespace {

// Reads until end of file, repeating a read that a signal interrupted; any other error ends the
// text early. Then it closes the descriptor.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return text;
}

}  // namespace

ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("cannot start " + program.string() + ": no pipe");
    // argv is built before fork(). Its pointers point into words, so words must outlive execv.
    // argv[0] is the program path itself, and no PATH search is done.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + program.string() + ": fork failed");
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // After dup2 only descriptors 1 and 2 hold the pipes in the child.
        for (int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        // If chdir or execv fails, the child exits with 127, so the parent sees status 127 and not
        // an exception.
        if (::chdir(folder.c_str()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    // Both pipes are drained at once. A program that fills one pipe while the parent is blocked
    // reading the other would otherwise wait forever.
    std::thread errors([&] { run.err = drain(err[0]); });
    run.out = drain(out[0]);
    errors.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace xbase::testing
