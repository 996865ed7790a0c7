// Fuzz target: arbitrary bytes as an NSX index file. Opening, walking, seeking, verifying and
// updating must either work or throw xbase::Error; any other exception, crash or hang is a
// finding. Keys come from a stand-in factory: every tag's key is the record's first bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

class Records : public xbase::RecordSource {
  public:
    std::uint32_t recordCount() override { return 40; }
    std::string_view record(std::uint32_t recno) override {
        current_ = " KEY" + std::to_string(recno * 7919 % 1000) + "        ";
        return current_;
    }

  private:
    std::string current_;
};

void exercise(xbase::MemoryFileSystem& fs) {
    using namespace xbase::nsx;
    const PrefixKeys keys;
    auto index = NsxFile::open(fs.open("f.nsx", xbase::OpenMode::ReadWrite), keys);
    for (std::size_t i = 0; i < index->tagCount(); ++i) {
        NsxTag& tag = index->tag(i);
        int steps = 0;
        for (auto e = tag.first(); e && steps < 5000; e = tag.next(*e))
            ++steps;
        for (auto e = tag.last(); e && steps < 10000; e = tag.prev(*e))
            ++steps;
        tag.seek("KEY5");
    }
    index->verify();
    Records records;
    for (std::uint32_t recno = 1; recno <= 40; ++recno)
        index->recordWritten(recno, {}, records.record(recno));
    for (std::uint32_t recno = 1; recno <= 40; recno += 3)
        index->recordWritten(recno, records.record(recno), records.record(recno + 1));
    index->createTag({"FUZZ", "K", "", false, false}, records);
    if (index->tagCount() > 1)
        index->deleteTag(index->tag(0).tagName());
    index->verify();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbase::MemoryFileSystem fs;
    fs.setContents("f.nsx", std::string(reinterpret_cast<const char*>(data), size));
    try {
        exercise(fs);
    } catch (const xbase::Error&) {
        // Damaged input is reported, never a crash.
    }
    return 0;
}
