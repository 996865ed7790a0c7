#pragma once
// How the index trees keep decoded pages: at most kCachedPagesLimit between operations. Beyond
// that the clean pages are forgotten when the next operation starts (nothing refers to a cached
// page then), so memory stays flat however large the file grows; pages changed and held for a
// write-back stay.

#include <cstddef>

namespace xbase {

inline constexpr std::size_t kCachedPagesLimit = 1024;

// `cache` maps pages to decoded nodes; `dirty` is any container with count(page).
template <typename Cache, typename Dirty>
void trimPageCache(Cache& cache, const Dirty& dirty) {
    if (cache.size() <= kCachedPagesLimit)
        return;
    for (auto it = cache.begin(); it != cache.end();) {
        if (dirty.count(it->first) != 0)
            ++it;
        else
            it = cache.erase(it);
    }
}

}  // namespace xbase
