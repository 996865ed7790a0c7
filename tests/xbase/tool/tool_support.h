#pragma once
// Running xbase-tool as a user runs it from a shell: in a folder of the test's own, with paths
// relative to it, its output caught in files. Several runs may go at once.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "../io/temp_dir.h"

namespace xbase::tool_test {

struct ToolRun {
    int status = -1;  // the exit status, -1 when the program did not exit (a signal)
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int exitStatus(int raw) {
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class ToolFolder;

// One run started and not waited for yet; wait() gives its result. Waits when it goes.
class RunningTool {
  public:
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    RunningTool(RunningTool&& other) noexcept
        : pipe_(std::exchange(other.pipe_, nullptr)), out_(other.out_), err_(other.err_) {}
    ~RunningTool() {
        if (pipe_ != nullptr)
            ::pclose(pipe_);
    }

    ToolRun wait() {
        ToolRun result;
        result.status = exitStatus(::pclose(pipe_));
        pipe_ = nullptr;
        result.out = readFile(out_);
        result.err = readFile(err_);
        return result;
    }

  private:
    friend class ToolFolder;
    RunningTool(std::FILE* pipe, std::filesystem::path out, std::filesystem::path err)
        : pipe_(pipe), out_(std::move(out)), err_(std::move(err)) {}

    std::FILE* pipe_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

class ToolFolder {
  public:
    explicit ToolFolder(const std::string& name) : dir_(name) {}

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Starts xbase-tool with `arguments` in the folder; its output goes to files named after
    // `name`, which must differ between runs going at once.
    RunningTool start(const std::string& arguments, const std::string& name = "run") const {
        const std::string out = name + ".out.txt";
        const std::string err = name + ".err.txt";
        const std::string command = "cd '" + dir_.path().string() + "' && '" XBASE_TOOL "' " +
                                    arguments + " >" + out + " 2>" + err;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            throw std::runtime_error("cannot start " + command);
        return RunningTool(pipe, dir_ / out, dir_ / err);
    }

    ToolRun run(const std::string& arguments) const { return start(arguments).wait(); }

  private:
    xbase::testing::TempDir dir_;
};

}  // namespace xbase::tool_test
