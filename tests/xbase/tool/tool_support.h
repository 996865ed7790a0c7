#pragma once
// Running xbase-tool as a user runs it from a shell: in a folder of the test's own, with paths
// relative to it, its output collected. Several runs may go at once, each waited for on a
// thread of its own.

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "../io/temp_dir.h"
#include "../support/run_program.h"

namespace xbase::tool_test {

using ToolRun = xbase::testing::ProgramRun;

// One run started and not waited for yet; wait() gives its result.
class RunningTool {
  public:
    explicit RunningTool(std::future<ToolRun> result) : result_(std::move(result)) {}
    ToolRun wait() { return result_.get(); }

  private:
    std::future<ToolRun> result_;
};

class ToolFolder {
  public:
    explicit ToolFolder(const std::string& name) : dir_(name) {}

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Starts xbase-tool in the folder with `arguments`, words separated by blanks.
    RunningTool start(const std::string& arguments, const std::string& = "run") const {
        std::vector<std::string> words;
        std::istringstream in(arguments);
        for (std::string word; in >> word;)
            words.push_back(word);
        const std::filesystem::path folder = dir_.path();
        return RunningTool(std::async(std::launch::async, [words, folder] {
            return xbase::testing::runProgram(XBASE_TOOL, words, folder);
        }));
    }

    ToolRun run(const std::string& arguments) const { return start(arguments).wait(); }

  private:
    xbase::testing::TempDir dir_;
};

}  // namespace xbase::tool_test
