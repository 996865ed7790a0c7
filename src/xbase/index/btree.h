#pragma once
// One B+ tree of an index file (a tag, or a format's tag directory), independent of the page
// format (see page_codec.h for how a format plugs in).
//
// The root stays at its page for the tree's whole life: when the root splits, its content moves
// into two new pages and the root becomes their parent, so a tag header never changes.
// Decoded pages are cached; a caller that learns that another process changed the file calls
// dropCache(). Not thread-safe. Every method may throw xbase::Error from the file and
// CorruptionError when the pages do not form a valid tree (bad pointers, cycles, pages that
// decode badly); a damaged tree is never written to by the read methods.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/page_cache.h"
#include "xbase/index/page_codec.h"
#include "xbase/index/recent_leaves.h"
#include "xbase/index/sorted_entries.h"
#include "xbase/index/stored_pages.h"
#include "xbase/order.h"

namespace xbase {

class BTree {
  public:
    // `file`, `codec` and `allocator` must outlive the tree. `root` is the root page.
    BTree(File& file, const PageCodec& codec, PageAllocator& allocator, PageId root);

    // Writes an empty root leaf at `page`.
    static void writeEmptyRoot(File& file, const PageCodec& codec, PageId page);

    PageId root() const { return root_; }

    // Navigation in stored (ascending) order; nothing when there is no such entry.
    std::optional<KeyEntry> first();
    std::optional<KeyEntry> last();
    std::optional<KeyEntry> lowerBound(const KeyEntry& probe);  // first entry >= probe
    std::optional<KeyEntry> after(const KeyEntry& probe);       // first entry > probe
    std::optional<KeyEntry> before(const KeyEntry& probe);      // last entry < probe
    std::optional<KeyEntry> atOrBefore(const KeyEntry& probe);  // last entry <= probe
    // Whether some entry has exactly these key bytes (any record number).
    bool containsKey(const std::string& key);

    // Adds an entry; returns false when exactly this (key, recno) is present already.
    bool insert(const KeyEntry& entry);
    // Removes an entry; returns false when it is not present.
    bool erase(const KeyEntry& entry);
    // Replaces the whole content by `sorted` (ascending, no duplicates), filling pages as full as
    // they go. `progress` (may be empty) gets the percentage of pages written.
    void build(const SortedEntries& sorted, const ProgressFn& progress = {});
    // Frees every page of the tree, the root included. The tree must not be used afterwards.
    void releaseAll();

    // Calls `visit` for every entry in ascending order.
    void forEach(const std::function<void(const KeyEntry&)>& visit);

    struct Shape {
        std::uint64_t entries = 0;
        int depth = 0;              // 1 for a tree that is a single leaf
        std::vector<PageId> pages;  // every page of the tree, the root first
    };
    // Checks every structural rule (entry order, interior entries equal their child's greatest
    // entry, all leaves at one depth, no empty page below the root, sibling links of every
    // level, no page used twice) and returns the tree's shape. Throws CorruptionError naming
    // the first broken rule.
    Shape verify();

    // Write-back: changed pages stay in memory until flush() (for exclusive use, where nobody
    // else reads the file). Off by default: every change is written at once.
    void setWriteBack(bool on) { writeBack_ = on; }
    // Writes every page changed since the last flush.
    void flush();
    std::size_t dirtyPages() const { return dirty_.size(); }
    // At most `pages` clean decoded pages kept between operations (page_cache.h); 0, the
    // default: every page read stays decoded.
    void setCacheLimit(std::size_t pages) { cacheLimit_ = pages; }
    // Decoded pages in memory.
    std::size_t cachedPages() const { return cache_.size(); }
    // Forgets cached pages (after flushing changed ones).
    void dropCache() {
        flush();
        forgetPages();
    }
    // Forgets cached pages and changes not yet written (the file went back to an older state).
    void discardCache() {
        dirty_.clear();
        forgetPages();
    }

  private:
    // Forgets every cached page with what was learnt of it.
    void forgetPages() {
        cache_.clear();
        leafSizes_.clear();
        stored_.clear();
    }
    void trimCache() {
        const std::size_t before = cache_.size();
        trimPageCache(cache_, dirty_, cacheLimit_);
        if (cache_.size() != before) {
            leafSizes_.clear();
            stored_.keepOnly(cache_);
        }
    }

    struct Step {
        PageId page;
        std::size_t index;  // which child was taken
    };
    const Node& load(PageId page);
    void store(PageId page, Node node);
    // The cached node of `page` for a change in place; changed() must follow the change.
    Node& loadForChange(PageId page);
    // Writes (or, in write-back, holds) a page changed in place in the cache.
    void changed(PageId page);
    void write(PageId page, const Node& node);
    void releasePage(PageId page);
    PageId descend(const KeyEntry& probe, std::vector<Step>* path);
    // The leaf holding `probe`'s place: the leaf of the previous lookup when it encloses the
    // probe (walks and nearby seeks), else found by a descent.
    PageId leafFor(const KeyEntry& probe);
    const Node& leafAt(PageId page);
    std::optional<KeyEntry> firstOfLeafChain(PageId page);
    std::optional<KeyEntry> lastOfLeafChain(PageId page);
    void rebalanceAfterGrowth(std::vector<Step>& path, PageId page, Node node);
    void rebalanceAfterShrink(std::vector<Step>& path, PageId page, Node node);
    void propagateLast(const std::vector<Step>& path, const Node& node);
    bool mergeWithNeighbour(std::vector<Step>& path, PageId page, const Node& node);
    void unlink(const Node& node, PageId page);
    void setLink(PageId page, bool leftSide, PageId target);
    std::pair<Node, Node> split(const Node& node) const;
    void splitRoot(const Node& node);
    std::vector<PageId> collectPages();
    std::uint64_t pageLimit();
    [[noreturn]] void corrupt(PageId page, const std::string& what) const;

    File& file_;
    const PageCodec& codec_;
    PageAllocator& allocator_;
    PageId root_;
    std::unordered_map<PageId, Node> cache_;
    // Sizes of cached leaves as the last insert left them; any other change of a page forgets
    // its size (store(), releasePage(), the cache dropped or trimmed).
    std::unordered_map<PageId, LeafSize> leafSizes_;
    std::unordered_set<PageId> dirty_;
    StoredPages stored_;  // the file's bytes of cached pages
    // The leaf the last lookup ended in; used only while it is cached and encloses the probe.
    PageId lastLeaf_ = kNoPage;
    struct NoExtra {};
    RecentLeaves<NoExtra> recentLeaves_;  // spare inserts the descent
    bool writeBack_ = false;
    std::size_t cacheLimit_ = 0;
};

}  // namespace xbase
