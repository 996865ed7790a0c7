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

// Walks every tag both ways, seeks and verifies; false when the file showed damage.
bool read(xbase::nsx::NsxFile& index) {
    try {
        for (std::size_t i = 0; i < index.tagCount(); ++i) {
            xbase::nsx::NsxTag& tag = index.tag(i);
            int steps = 0;
            for (auto e = tag.first(); e && steps < 5000; e = tag.next(*e))
                ++steps;
            for (auto e = tag.last(); e && steps < 10000; e = tag.prev(*e))
                ++steps;
            tag.seek("KEY5");
        }
        index.verify();
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

// Adds keys for 40 records, changes some, creates a tag and deletes the first one; true when
// every step went through.
bool write(xbase::nsx::NsxFile& index) {
    Records records;
    try {
        for (std::uint32_t recno = 1; recno <= 40; ++recno)
            index.recordWritten(recno, {}, records.record(recno));
        for (std::uint32_t recno = 1; recno <= 40; recno += 3) {
            const std::string before(records.record(recno));
            index.recordWritten(recno, before, records.record(recno + 1));
        }
        index.createTag({"FUZZ", "K", "", false, false}, records);
        if (index.tagCount() > 1)
            index.deleteTag(index.tag(0).tagName());
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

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
    const bool sound = read(*index);
    const bool written = write(*index);
    try {
        index->verify();
    } catch (const xbase::Error&) {
        if (sound && written)
            std::abort();  // writes broke a file that was sound
    }
    return 0;
}
