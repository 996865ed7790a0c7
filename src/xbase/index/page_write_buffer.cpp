#include "xbase/index/page_write_buffer.h"

namespace xbase {

const std::vector<std::uint8_t>* PageWriteBuffer::find(PageId page) const {
    const auto it = pages_.find(page);
    return it == pages_.end() ? nullptr : &it->second;
}

namespace {

// The most one write carries: a run of adjacent pages longer than this goes in several writes,
// so the buffer stays small however many pages a bulk build holds back.
constexpr std::size_t kMostPerWrite = 1 << 20;

}  // namespace

void PageWriteBuffer::flush() {
    std::vector<std::uint8_t> run;
    while (!pages_.empty()) {
        // One run: pages that follow each other without a gap.
        const auto first = pages_.begin();
        auto end = first;
        PageId next = first->first;
        run.clear();
        for (; end != pages_.end() && end->first == next && run.size() < kMostPerWrite; ++end) {
            run.insert(run.end(), end->second.begin(), end->second.end());
            next += end->second.size();
        }
        file_.writeAt(first->first, run.data(), run.size());
        pages_.erase(first, end);
    }
}

}  // namespace xbase
