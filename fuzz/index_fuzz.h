#pragma once
// What the CDX and NSX index-file targets share: the records they write, the walk, seek and
// check of every tag, the writes themselves, and the rule that writes never break a file the
// verifier passed. `Index` is xbase::CdxFile or xbase::nsx::NsxFile.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xbase/error.h"
#include "xbase/index/key_maker.h"

namespace index_fuzz {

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

// Walks every tag both ways (bounded, so a damaged loop cannot hang), seeks and verifies;
// false when the file showed damage.
template <typename Index>
bool read(Index& index, int maxSteps, std::string_view probe) {
    try {
        for (std::size_t i = 0; i < index.tagCount(); ++i) {
            auto& tag = index.tag(i);
            int steps = 0;
            for (auto e = tag.first(); e && steps < maxSteps; e = tag.next(*e))
                ++steps;
            for (auto e = tag.last(); e && steps < 2 * maxSteps; e = tag.prev(*e))
                ++steps;
            tag.seek(probe);
        }
        index.verify();
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

// Adds keys for 40 records, changes some, creates a tag and deletes the first one; true when
// every step went through.
template <typename Index>
bool write(Index& index) {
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

// Reads, then writes (also after a read found damage); aborts when the writes broke a file
// that read soundly.
template <typename Index>
void readThenWrite(Index& index, int maxSteps, std::string_view probe) {
    const bool sound = read(index, maxSteps, probe);
    const bool written = write(index);
    try {
        index.verify();
    } catch (const xbase::Error&) {
        if (sound && written)
            std::abort();  // writes broke a file that was sound
    }
}

}  // namespace index_fuzz
