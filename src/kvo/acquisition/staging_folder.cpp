#include "kvo/acquisition/staging_folder.h"

#include <random>
#include <system_error>

#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

// Six letters or digits, different for each try and each process.
std::string randomSuffix(std::mt19937_64& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(random)];
    return suffix;
}

}  // namespace

StagingFolder::StagingFolder(const std::filesystem::path& target) {
    std::filesystem::path clean = target.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path();
    const std::string stem = "." + xbase::utf8Of(clean.filename()) + ".";
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    // create_directory makes the folder only when no other has its name, so the one made is
    // ours alone, as mkdtemp's is.
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            clean.parent_path() / xbase::pathFromUtf8(stem + randomSuffix(random));
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
        if (ec)
            break;
    }
    if (!ec)
        ec = std::make_error_code(std::errc::file_exists);
    throw std::filesystem::filesystem_error(
        "cannot create staging folder", clean.parent_path() / xbase::pathFromUtf8(stem + "*"), ec);
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kvo
