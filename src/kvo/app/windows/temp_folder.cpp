// The temporary folder on Windows: the system reads TMP, then TEMP, then the user's profile
// folder (GetTempPathW).

#include "kvo/app/routines.h"

namespace kvo {

std::filesystem::path tempdir() {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    if (ec)
        return std::filesystem::path(L"C:\\Windows\\Temp");
    // The system gives it with a trailing separator.
    return path.has_filename() ? path : path.parent_path();
}

std::vector<std::string> tempdirVariables() {
    return {"TMP", "TEMP"};
}

}  // namespace kvo
