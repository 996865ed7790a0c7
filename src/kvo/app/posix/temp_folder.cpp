// The temporary folder on POSIX: TMPDIR, else /tmp.

#include "kvo/app/routines.h"

namespace kvo {

std::filesystem::path tempdir() {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : path;
}

std::vector<std::string> tempdirVariables() {
    return {"TMPDIR"};
}

}  // namespace kvo
