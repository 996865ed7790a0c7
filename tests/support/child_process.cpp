/*
 * Runs a program to its end through ChildProcess and answers its exit status.
 */
#include "child_process.h"

namespace kvo::test {

int runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
               const ChildStreams& streams) {
    ChildProcess child(program, args, streams);
    return child.wait();
}

}  // namespace kvo::test
