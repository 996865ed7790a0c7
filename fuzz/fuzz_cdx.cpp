// Feeds bytes as a CDX file through open, a walk of every tag in both directions, a seek and
// the verifier. Damage must end in xbase::Error, never a crash or a hang.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xbase/error.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace {

// Reads every tag as a character key of its stored length; no tag can be maintained.
class CharacterKeys : public xbase::KeyMakerFactory {
  public:
    xbase::KeyShape shapeOf(std::string_view) const override { return {'C', 1}; }
    std::unique_ptr<xbase::KeyMaker> make(std::string_view key, std::string_view,
                                          xbase::KeyShape) const override {
        throw xbase::ExpressionError(std::string(key), "no table");
    }
};

void walk(xbase::Order& order) {
    int steps = 0;
    for (auto e = order.first(); e && steps < 100000; e = order.next(*e), ++steps) {
    }
    for (auto e = order.last(); e && steps < 200000; e = order.prev(*e), ++steps) {
    }
    order.seek("A");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbase::MemoryFileSystem fs;
    fs.setContents("fuzz.cdx", std::string(reinterpret_cast<const char*>(data), size));
    const CharacterKeys keys;
    try {
        auto cdx = xbase::CdxFile::open(fs.open("fuzz.cdx", xbase::OpenMode::ReadOnly), keys);
        for (std::size_t i = 0; i < cdx->tagCount(); ++i) {
            walk(cdx->tag(i));
        }
        cdx->verify();
    } catch (const xbase::Error&) {
    }
    return 0;
}
