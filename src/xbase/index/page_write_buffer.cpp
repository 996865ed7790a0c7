#include "xbase/index/page_write_buffer.h"

namespace xbase {

void PageWriteBuffer::put(PageId page, Bytes image, Bytes was) {
    Held& held = pages_[page];
    held.image = std::move(image);
    if (!was.empty())
        held.was = std::move(was);
}

const std::vector<std::uint8_t>* PageWriteBuffer::find(PageId page) const {
    const auto it = pages_.find(page);
    return it == pages_.end() ? nullptr : &it->second.image;
}

namespace {

// The most one write carries: a run of adjacent pages longer than this goes in several writes,
// so the buffer stays small however many pages a bulk build holds back.
constexpr std::size_t kMostPerWrite = 1 << 20;

}  // namespace

void PageWriteBuffer::flush(const WrittenFn& written) {
    Bytes run;
    Bytes wasRun;
    while (!pages_.empty()) {
        // One run: pages that follow each other without a gap. What the file held there is
        // passed on only when it is known for every page of the run.
        const auto first = pages_.begin();
        auto end = first;
        PageId next = first->first;
        bool known = true;
        run.clear();
        wasRun.clear();
        for (; end != pages_.end() && end->first == next && run.size() < kMostPerWrite; ++end) {
            const Held& held = end->second;
            run.insert(run.end(), held.image.begin(), held.image.end());
            known = known && held.was.size() == held.image.size();
            if (known)
                wasRun.insert(wasRun.end(), held.was.begin(), held.was.end());
            next += held.image.size();
        }
        file_.writeAt(first->first, run.data(), run.size(), known ? wasRun.data() : nullptr);
        if (written) {
            for (auto it = first; it != end; ++it)
                written(it->first, std::move(it->second.image));
        }
        pages_.erase(first, end);
    }
}

}  // namespace xbase
