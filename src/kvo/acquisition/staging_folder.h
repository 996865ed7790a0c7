#pragma once
// A private, uniquely named folder beside a target folder (so that moving files from it into
// the target is a rename on one file system). It is removed with everything in it when the
// owner goes away.

#include <filesystem>

namespace kvo {

class StagingFolder {
  public:
    // Creates "<parent of target>/.<target name>.XXXXXX". Throws filesystem_error.
    explicit StagingFolder(const std::filesystem::path& target);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace kvo
