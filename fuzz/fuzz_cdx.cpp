// Feeds bytes as a CDX file through open, a walk of every tag in both directions, a seek and
// the verifier, then writes to it as damaged as it is: record keys added and changed, a tag
// created and one deleted. Damage must end in xbase::Error, never a crash or a hang; a file the
// verifier passed before the writes must pass it after them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "index_fuzz.h"
#include "xbase/error.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace {

// Every tag's key is the record's bytes after the deletion flag, cut or padded to the tag's
// key length, so any tag of the file can be maintained.
class PrefixKey : public xbase::KeyMaker {
  public:
    explicit PrefixKey(int length) : length_(static_cast<std::size_t>(length)) {}
    std::optional<std::string> keyOf(const xbase::RecordView& record) const override {
        std::string key(record.recordBytes().substr(1, length_));
        key.resize(length_, ' ');
        return key;
    }

  private:
    std::size_t length_;
};

class PrefixKeys : public xbase::KeyMakerFactory {
  public:
    xbase::KeyShape shapeOf(std::string_view) const override { return {'C', 8}; }
    std::unique_ptr<xbase::KeyMaker> make(std::string_view, std::string_view,
                                          xbase::KeyShape shape) const override {
        return std::make_unique<PrefixKey>(shape.length);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbase::MemoryFileSystem fs;
    fs.setContents("fuzz.cdx", std::string(reinterpret_cast<const char*>(data), size));
    const PrefixKeys keys;
    std::unique_ptr<xbase::CdxFile> cdx;
    try {
        cdx = xbase::CdxFile::open(fs.open("fuzz.cdx", xbase::OpenMode::ReadWrite), keys);
    } catch (const xbase::Error&) {
        return 0;
    }
    index_fuzz::readThenWrite(*cdx, 100000, "A");
    return 0;
}
