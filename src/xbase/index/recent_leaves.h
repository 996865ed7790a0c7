#pragma once
// Finding a probe's leaf without a descent, for both index formats: leafEncloses() tells
// whether a cached leaf (the one the last lookup ended in, say) holds the probe's place, and
// RecentLeaves keeps the leaves a tree's last inserts went into. Inserts come in runs at a
// few places (keys that follow each other, many equal keys); a remembered leaf whose entries
// enclose a new entry strictly before its last one is the leaf a descent would reach, and the
// insert leaves its last entry (so its parents) as they are. A slot is used only while its page
// is a cached leaf that encloses the entry, so a page split, freed or forgotten since only
// misses. `Extra` is what a format needs with the leaf (NSX: the key its first entry is coded
// after).

#include <algorithm>
#include <array>
#include <utility>

#include "xbase/index/page_codec.h"

namespace xbase {

// Whether a cached node is a leaf whose entries enclose `probe`: from its first entry on (past
// it when `pastFirst`) up to its last (before it when `beforeLast`). Entries are unique and a
// leaf holds a run of consecutive ones, so such a leaf is where a descent would end.
template <typename Node>
bool leafEncloses(const Node& node, const KeyEntry& probe, bool pastFirst, bool beforeLast) {
    if (!node.leaf || node.entries.empty())
        return false;
    const KeyEntry& first = node.entries.front();
    const KeyEntry& last = node.entries.back();
    return (pastFirst ? entryLess(first, probe) : !entryLess(probe, first)) &&
           (beforeLast ? entryLess(probe, last) : !entryLess(last, probe));
}

template <typename Extra>
class RecentLeaves {
  public:
    struct Slot {
        PageId page = kNoPage;
        Extra extra{};
    };

    // The remembered leaf for `entry`, or null. `cache` maps pages to decoded nodes with `leaf`
    // and ascending `entries`.
    template <typename Cache>
    const Slot* find(const Cache& cache, const KeyEntry& entry) const {
        for (const Slot& slot : slots_) {
            if (slot.page == kNoPage)
                continue;
            const auto it = cache.find(slot.page);
            if (it == cache.end())
                continue;
            if (leafEncloses(it->second, entry, false, true))
                return &slot;
        }
        return nullptr;
    }

    // `page` becomes the latest; the oldest goes when all slots are taken.
    void remember(PageId page, Extra extra) {
        auto at = std::find_if(slots_.begin(), slots_.end(),
                               [&](const Slot& s) { return s.page == page; });
        if (at == slots_.end())
            at = slots_.end() - 1;
        std::rotate(slots_.begin(), at, at + 1);
        slots_.front() = Slot{page, std::move(extra)};
    }

    void forget() { slots_.fill(Slot{}); }

  private:
    std::array<Slot, 4> slots_;
};

}  // namespace xbase
