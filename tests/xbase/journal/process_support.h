#pragma once
// Child processes for the crash and shared-writer tests: a folder of their own on the real file
// system, fork() with a body that never returns into the test framework, and the pipe a child
// reports its progress through.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace xbase::journal_test {

// A fresh folder under the temporary folder, removed when the object goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("kvo-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A child process running `body`; its exit code is 0 when the body returned, 1 when it threw.
// The child writes 32-bit numbers to report() for the parent to read with reports().
class Child {
  public:
    explicit Child(const std::function<void(Child&)>& body) {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            out_ = fds[1];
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
        in_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (in_ >= 0)
            ::close(in_);
    }

    // In the child.
    void report(std::uint32_t value) {
        [[maybe_unused]] const auto n = ::write(out_, &value, sizeof value);
    }

    // In the parent: the next reported value, or false when the child is gone.
    bool next(std::uint32_t& value) {
        std::size_t got = 0;
        auto* bytes = reinterpret_cast<char*>(&value);
        while (got < sizeof value) {
            const ssize_t r = ::read(in_, bytes + got, sizeof value - got);
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }
    void kill() { ::kill(pid_, SIGKILL); }
    // The exit code, or -1 when a signal ended the child.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool waited_ = false;
};

}  // namespace xbase::journal_test
