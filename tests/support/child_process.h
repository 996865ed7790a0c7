#pragma once
// A program of the build run by a test as its own process, as a user starts it from a shell:
// for tests that check what a program prints or returns, and for tests that kill it part-way
// (no handler of the program runs, as at a power cut) and look at what it left. One
// implementation per platform (posix/, windows/).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvo::test {

// The file of the program `relative` (a path under `buildFolder`, without suffix, such as
// "src/batch/kvo-batch"), named as the platform names programs.
std::filesystem::path buildProgram(std::string_view buildFolder, std::string_view relative);

// Where the child's standard output and standard error go.
struct ChildStreams {
    // Standard output appended to this file; empty: discarded.
    std::filesystem::path output;
    // Standard error: into `output` too (else it is the test's own), or into a pipe that
    // readErrorUntil reads.
    bool errorToOutput = false;
    bool errorToPipe = false;
};

class ChildProcess {
  public:
    // Starts `program` with `args` (UTF-8 text, passed to it unchanged). It inherits the test's
    // environment. Throws std::runtime_error naming the program when it cannot be started.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const ChildStreams& streams = {});
    // Kills the child when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads the piped standard error until a line `line` has come or the pipe ends; answers all
    // that was read, with line ends as "\n".
    std::string readErrorUntil(const std::string& line);
    // Ends the child at once.
    void kill();
    // Waits for the end and answers the exit status; -1 when the child was killed.
    int wait();

    struct Handles;

  private:
    std::unique_ptr<Handles> handles_;
    std::string errorText_;
};

// Runs `program` with `args` to its end and answers its exit status.
int runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
               const ChildStreams& streams = {});

}  // namespace kvo::test
