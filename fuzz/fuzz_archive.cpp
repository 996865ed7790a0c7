// Damaged archives through the package check and unpack: whatever the bytes, no crash, no hang,
// and no file anywhere but below the unpack folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kvo/acquisition/package_unpacker.h"
#include "kvo/ui/scripted_ui.h"
#include "xbase/io/process.h"

namespace {

namespace fs = std::filesystem;

// One sandbox per process: the archive, the unpack folder and room for anything that escapes.
const fs::path& sandbox() {
    static const fs::path dir = [] {
        const fs::path made = fs::temp_directory_path() /
                              ("kvo-fuzz-archive-" + std::to_string(xbase::process::id()));
        fs::remove_all(made);
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

void clear(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        fs::remove_all(e.path(), ec);
}

// Every file in the sandbox is the archive or lies below the unpack folder.
void checkNothingEscaped(const fs::path& archive, const fs::path& unpack) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(sandbox(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path p = it->path();
        if (it->is_directory(ec) && !it->is_symlink(ec))
            continue;
        if (p == archive)
            continue;
        const auto rel = p.lexically_relative(unpack);
        if (rel.empty() || *rel.begin() == "..")
            abort();
        if (it->is_symlink(ec))
            abort();  // links are never unpacked
    }
}

}  // namespace

// The system's libzip (1.7) loses the layered sources it built when zip_fopen_index_encrypted
// fails on a damaged entry; the caller gets no handle to free. That leak is the library's, so
// it is suppressed by name, which needs full stacks through the uninstrumented library.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:zip_fopen_index_encrypted\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = sandbox() / "PKG.ZIP";
    const fs::path unpack = sandbox() / "temp" / "FIRMA._P";
    clear(sandbox());
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kvo::ScriptedUi ui;
    try {
        kvo::unpackPackage(archive, unpack, "fuzz-Geslo", ui, kvo::ArchiveLimits{1 << 20});
    } catch (const std::filesystem::filesystem_error&) {
        // A local write failure is reported, not a crash.
    }
    checkNothingEscaped(archive, unpack);
    clear(sandbox());
    return 0;
}
