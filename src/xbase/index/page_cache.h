#pragma once
// How an index tree keeps decoded pages: all of them, or, with a limit, at most that many clean
// ones between operations. Beyond the limit the clean pages are forgotten when the next
// operation starts (nothing refers to a cached page then), so memory stays flat however large
// the file grows; pages changed and held for a write-back always stay.

#include <cstddef>

namespace xbase {

// `cache` maps pages to decoded nodes; `dirty` is any container with size() and count(page)
// whose pages are all in `cache`. `limit` 0: no limit.
template <typename Cache, typename Dirty>
void trimPageCache(Cache& cache, const Dirty& dirty, std::size_t limit) {
    if (limit == 0 || cache.size() <= limit + dirty.size())
        return;
    for (auto it = cache.begin(); it != cache.end();) {
        if (dirty.count(it->first) != 0)
            ++it;
        else
            it = cache.erase(it);
    }
}

}  // namespace xbase
