#pragma once
// What an index file holds for the pages a tree keeps decoded, as that tree last read or wrote
// them. When the tree writes a page again it passes these bytes along (File::writeAt's `was`),
// so a transaction takes the page's original bytes from here instead of reading the file a
// second time: a commit changes hundreds of scattered pages, and each read is a system call.
//
// The bytes are trusted exactly as far as the tree trusts its decoded pages, so the tree drops
// an entry whenever it stops being sure of the page: the page forgotten, freed or rewritten by
// somebody else, or a write of it failed. Not thread-safe; one owner.

#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/page_codec.h"

namespace xbase {

class StoredPages {
  public:
    using Bytes = std::vector<std::uint8_t>;

    void keep(PageId page, Bytes bytes) { pages_[page] = std::move(bytes); }
    // Hands over the bytes kept for `page` (empty when unknown) and forgets them.
    Bytes take(PageId page) {
        const auto it = pages_.find(page);
        if (it == pages_.end())
            return {};
        Bytes bytes = std::move(it->second);
        pages_.erase(it);
        return bytes;
    }
    void forget(PageId page) { pages_.erase(page); }
    void clear() { pages_.clear(); }
    // Forgets the pages `cache` (a map by page) no longer holds.
    template <typename Cache>
    void keepOnly(const Cache& cache) {
        for (auto it = pages_.begin(); it != pages_.end();)
            it = cache.count(it->first) != 0 ? std::next(it) : pages_.erase(it);
    }

    // Writes `image` over `page`, telling the file what it held there when that is known, and
    // keeps `image` when `keepAfter` (else forgets the page). A failed write forgets the page.
    void write(File& file, PageId page, Bytes image, bool keepAfter) {
        const auto it = pages_.find(page);
        const bool known = it != pages_.end() && it->second.size() == image.size();
        try {
            file.writeAt(page, image.data(), image.size(), known ? it->second.data() : nullptr);
        } catch (...) {
            forget(page);
            throw;
        }
        if (keepAfter)
            keep(page, std::move(image));
        else
            forget(page);
    }

  private:
    std::unordered_map<PageId, Bytes> pages_;
};

}  // namespace xbase
