// Feeds bytes as a CDX file through open, a walk of every tag in both directions, a seek and
// the verifier, then writes to it as damaged as it is: record keys added and changed, a tag
// created and one deleted. Damage must end in xbase::Error, never a crash or a hang; a file the
// verifier passed before the writes must pass it after them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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

void walk(xbase::Order& order) {
    int steps = 0;
    for (auto e = order.first(); e && steps < 100000; e = order.next(*e), ++steps) {
    }
    for (auto e = order.last(); e && steps < 200000; e = order.prev(*e), ++steps) {
    }
    order.seek("A");
}

// Adds keys for 40 records, changes some, creates a tag and deletes the first one; true when
// every step went through.
bool write(xbase::CdxFile& cdx) {
    Records records;
    try {
        for (std::uint32_t recno = 1; recno <= 40; ++recno)
            cdx.recordWritten(recno, {}, std::string(records.record(recno)));
        for (std::uint32_t recno = 1; recno <= 40; recno += 3) {
            const std::string before(records.record(recno));
            cdx.recordWritten(recno, before, std::string(records.record(recno + 1)));
        }
        cdx.createTag({"FUZZ", "K", "", false, false}, records);
        if (cdx.tagCount() > 1)
            cdx.deleteTag(cdx.tag(0).tagName());
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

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
    bool sound = true;
    try {
        for (std::size_t i = 0; i < cdx->tagCount(); ++i)
            walk(cdx->tag(i));
        cdx->verify();
    } catch (const xbase::Error&) {
        sound = false;
    }
    const bool written = write(*cdx);
    try {
        cdx->verify();
    } catch (const xbase::Error&) {
        if (sound && written)
            std::abort();  // writes broke a file that was sound
    }
    return 0;
}
