#include "kvo/acquisition/staging_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace kvo {

StagingFolder::StagingFolder(const std::filesystem::path& target) {
    std::filesystem::path clean = target.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path();
    const std::string pattern =
        (clean.parent_path() / ("." + clean.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        throw std::filesystem::filesystem_error("cannot create staging folder", pattern,
                                                std::error_code(errno, std::system_category()));
    path_ = name.data();
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kvo
