#pragma once
// Runs one of the build's programs as a user does from a shell, for the tests of a program's
// command line: in a given folder, with its output and its errors collected. One
// implementation per platform (posix/, windows/).

#include <filesystem>
#include <string>
#include <vector>

namespace xbase::testing {

struct ProgramRun {
    int status = -1;  // the exit code; -1 when the program did not end by itself
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (each one argument, UTF-8) in `folder` and waits for it.
// Throws std::runtime_error naming the program when it cannot be started.
ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder);

}  // namespace xbase::testing
