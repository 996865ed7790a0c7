// Fuzz target: arbitrary bytes as a full-text index file. Opening, searching and updating must
// either work or throw xbase::Error; any other exception, crash or hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xbase/error.h"
#include "xbase/fts/fts_routines.h"
#include "xbase/fts/hsx_file.h"
#include "xbase/io/memory_file_system.h"

namespace {

void exercise(xbase::FileSystem& fs) {
    using namespace xbase::fts;
    HsxOpenOptions options;
    options.mode = 0;
    options.bufferKb = 1;
    auto file = HsxFile::open(fs, "f.hsx", options);
    const std::uint32_t count = file->count();
    for (const char* query : {"AB", "ljub", "\xE6t", "x"}) {
        const auto hits = file->search(query, true);
        file->verify(hits, query, [](std::uint32_t) { return std::string("ABljub"); });
        file->search(query, false);
    }
    file->isDeleted(1);
    file->isDeleted(count);
    file->replace(count, "REPLACED");
    file->remove(1);
    file->undelete(1);
    file->add("ADDED TEXT");
    file->close();
    ftsadd(fs, "f.hsx", "ROUTINE");
    ftsdelete(fs, "f.hsx", 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbase::MemoryFileSystem fs;
    fs.setContents("f.hsx", std::string(reinterpret_cast<const char*>(data), size));
    try {
        exercise(fs);
    } catch (const xbase::Error&) {
        // Damaged input is reported, never a crash.
    }
    return 0;
}
