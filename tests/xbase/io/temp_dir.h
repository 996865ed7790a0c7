#pragma once
// A fresh folder under the build tree for one test, removed afterwards. Names must be unique
// among the folders alive at the same time in one process.

#include <filesystem>
#include <string>

#include "xbase/io/process.h"

namespace xbase::testing {

class TempDir {
  public:
    explicit TempDir(const std::string& name) {
        path_ = std::filesystem::path(KVO_BINARY_DIR) / "test-tmp" /
                (name + "-" + std::to_string(xbase::process::id()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace xbase::testing
