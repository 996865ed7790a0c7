/*
 * Starts the child with fork() and a pipe. The child keeps only the write end in out, runs the
 * body, and leaves through _exit with 0, or with 1 after a std::exception, so it never returns
 * into the test that made it. The parent keeps only the read end in in. report() writes raw 4-byte
 * values, next() reads whole values back, and the destructor kills and reaps any child not yet
 * waited for.
 */
#include "../child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

namespace xbase::testing {

struct Child::State {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    bool waited = false;
};

const char* whyNoChildProcesses() {
    return nullptr;
}

Child::Child(const std::function<void(Child&)>& body) : state_(std::make_unique<State>()) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Both processes go on from here: pid 0 is the child, which never leaves this block, and a
    // positive pid is the parent.
    state_->pid = ::fork();
    if (state_->pid < 0)
        throw std::runtime_error("fork failed");
    if (state_->pid == 0) {
        ::close(fds[0]);
        state_->out = fds[1];
        int code = 0;
        try {
            body(*this);
        } catch (const std::exception& e) {
            std::cerr << "child failed: " << e.what() << std::endl;
            code = 1;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    // The parent closed its own copy of the write end, so once the child exits no writer is left
    // and next() sees end of file instead of blocking.
    state_->in = fds[0];
}

Child::~Child() {
    // Kills and reaps a child the test never waited for, so no child outlives the Child object.
    if (state_->pid > 0 && !state_->waited) {
        kill();
        wait();
    }
    if (state_->in >= 0)
        ::close(state_->in);
}

void Child::report(std::uint32_t value) {
    [[maybe_unused]] const auto n = ::write(state_->out, &value, sizeof value);
}

bool Child::next(std::uint32_t& value) {
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    // A read may return fewer than four bytes, so it repeats until the value is whole; end of file
    // or an error, as when the child has exited, gives false.
    while (got < sizeof value) {
        const ssize_t r = ::read(state_->in, bytes + got, sizeof value - got);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

void Child::kill() {
    ::kill(state_->pid, SIGKILL);
}

int Child::wait() {
    int status = 0;
    ::waitpid(state_->pid, &status, 0);
    state_->waited = true;
    // A child ended by a signal, as kill() does with SIGKILL, did not exit by itself and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace xbase::testing
