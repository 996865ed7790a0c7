#pragma once
// Child processes for the crash and shared-writer tests (support/child_process.h) and a folder
// of their own on the real file system.

#include <filesystem>
#include <string>

#include "../support/child_process.h"
#include "xbase/io/process.h"

namespace xbase::journal_test {

using xbase::testing::Child;

// A fresh folder under the temporary folder, removed when the object goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("kvo-" + name + "-" + std::to_string(process::id()))) {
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

}  // namespace xbase::journal_test
