// Fuzz target: arbitrary bytes as a full-text index file. Opening, searching and updating (also
// after a search found damage) must either work or throw xbase::Error; any other exception,
// crash or hang is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "xbase/error.h"
#include "xbase/fts/fts_routines.h"
#include "xbase/fts/hsx_file.h"
#include "xbase/io/memory_file_system.h"

namespace {

// Runs `step`; damage reported as xbase::Error ends only that step.
template <typename Step>
void attempt(Step&& step) {
    try {
        step();
    } catch (const xbase::Error&) {
    }
}

void exercise(xbase::FileSystem& fs) {
    using namespace xbase::fts;
    HsxOpenOptions options;
    options.mode = 0;
    options.bufferKb = 1;
    std::unique_ptr<HsxFile> file;
    attempt([&] { file = HsxFile::open(fs, "f.hsx", options); });
    if (file) {
        const std::uint32_t count = file->count();
        // Writes follow the reads even when a read found damage.
        attempt([&] {
            for (const char* query : {"AB", "ljub", "\xE6t", "x"}) {
                const auto hits = file->search(query, true);
                file->verify(hits, query, [](std::uint32_t) { return std::string("ABljub"); });
                file->search(query, false);
            }
        });
        attempt([&] {
            file->isDeleted(1);
            file->isDeleted(count);
        });
        attempt([&] { file->replace(count, "REPLACED"); });
        attempt([&] {
            file->remove(1);
            file->undelete(1);
        });
        attempt([&] { file->add("ADDED TEXT"); });
        attempt([&] { file->close(); });
        file.reset();
    }
    attempt([&] { ftsadd(fs, "f.hsx", "ROUTINE"); });
    attempt([&] { ftsdelete(fs, "f.hsx", 2); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbase::MemoryFileSystem fs;
    fs.setContents("f.hsx", std::string(reinterpret_cast<const char*>(data), size));
    exercise(fs);
    return 0;
}
