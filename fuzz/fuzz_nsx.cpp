// Fuzz target: arbitrary bytes as an NSX index file. Opening, walking, seeking, verifying and
// updating (also after a read found damage) must either work or throw xbase::Error; any other
// exception, crash or hang is a finding, and so is a file the verifier passed before the writes
// and fails after them. Keys come from a stand-in factory: every tag's key is the record's
// first bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "index_fuzz.h"
#include "xbase/error.h"
#include "xbase/index/nsx/nsx_file.h"
#include "xbase/io/memory_file_system.h"

namespace {

class PrefixKey : public xbase::KeyMaker {
  public:
    std::optional<std::string> keyOf(const xbase::RecordView& record) const override {
        return std::string(record.recordBytes().substr(1));
    }
};

class PrefixKeys : public xbase::KeyMakerFactory {
  public:
    xbase::KeyShape shapeOf(std::string_view) const override { return {'C', 8}; }
    std::unique_ptr<xbase::KeyMaker> make(std::string_view, std::string_view,
                                          xbase::KeyShape) const override {
        return std::make_unique<PrefixKey>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbase::MemoryFileSystem fs;
    fs.setContents("f.nsx", std::string(reinterpret_cast<const char*>(data), size));
    const PrefixKeys keys;
    std::unique_ptr<xbase::nsx::NsxFile> index;
    try {
        index = xbase::nsx::NsxFile::open(fs.open("f.nsx", xbase::OpenMode::ReadWrite), keys);
    } catch (const xbase::Error&) {
        return 0;
    }
    // Writes follow damaged reads too: damage must never turn a write into a crash.
    index_fuzz::readThenWrite(*index, 5000, "KEY5");
    return 0;
}
