#pragma once
// One tag's tree in an NSX file: the NTX shape (formats/nsx.md, sections 4-10), next to the
// shared B+ tree (index/btree.h) whose shape NSX pages cannot express — here a branch key is an
// entry of its own and is not repeated in a leaf. Pages come from the shared PageAllocator
// interface; entries are the shared KeyEntry, ordered by entryLess.
//
// Updates follow the rules the other NSX writers use, so files stay alike: leaves split at
// the first key starting at offset 592, branches split around the middle, deletes free empty
// leaves and re-insert the separator, bulk builds fill pages completely. There is no merging
// of underfull pages. Unlike the shared tree, the root moves when it splits: callers read
// root() after every insert and store it in the tag header.
//
// Decoded pages are cached; callers drop the cache when another process changed the file. In
// write-back mode (exclusive use) changed pages are held until flush(). Not thread-safe. Every
// method may throw xbase::Error from the file and CorruptionError for pages that do not form a
// valid tree (including cycles); read methods never write.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/nsx/nsx_page.h"
#include "xbase/index/page_cache.h"
#include "xbase/index/page_codec.h"
#include "xbase/index/page_write_buffer.h"
#include "xbase/index/recent_leaves.h"
#include "xbase/index/sorted_entries.h"
#include "xbase/index/stored_pages.h"
#include "xbase/order.h"

namespace xbase::nsx {

class NsxTree {
  public:
    // `file` and `allocator` must outlive the tree.
    NsxTree(File& file, PageFormat format, PageAllocator& allocator, PageId root);

    // Writes an empty root leaf at `page`.
    static void writeEmptyRoot(File& file, const PageFormat& format, PageId page);

    PageId root() const { return root_; }
    // Points the tree at another root (another process moved it) and drops the cache.
    void reset(PageId root) {
        dropCache();
        root_ = root;
    }

    std::optional<KeyEntry> first();
    std::optional<KeyEntry> last();
    std::optional<KeyEntry> lowerBound(const KeyEntry& probe);  // first entry >= probe
    std::optional<KeyEntry> after(const KeyEntry& probe);       // first entry > probe
    std::optional<KeyEntry> before(const KeyEntry& probe);      // last entry < probe
    std::optional<KeyEntry> atOrBefore(const KeyEntry& probe);  // last entry <= probe
    bool containsKey(const std::string& key);

    // Adds an entry (key at the tag's full length); false when exactly it is present already.
    bool insert(const KeyEntry& entry);
    // Removes an entry; false when it is not present.
    bool erase(const KeyEntry& entry);
    // Replaces the content by `sorted` (ascending, unique): the old pages are released, new
    // ones written in the order they fill, the root last. Leaves use the record-number width
    // of `maxRecno`.
    void build(const SortedEntries& sorted, std::uint32_t maxRecno,
               const ProgressFn& progress = {});
    // Frees every page, the root included. The tree must not be used afterwards.
    void releaseAll();

    void forEach(const std::function<void(const KeyEntry&)>& visit);

    struct Shape {
        std::uint64_t entries = 0;
        int depth = 0;
        std::vector<PageId> pages;  // the root first
    };
    // Checks order, equal leaf depth, no empty leaf below the root, no page reached twice.
    Shape verify();

    // Write-back: changed pages stay in memory until flush() (for exclusive use, where nobody
    // else reads the file). Off by default: every change is written at once.
    void setWriteBack(bool on) { writeBack_ = on; }
    // Writes every page held back.
    void flush();
    std::size_t heldPages() const { return held_.size() + dirty_.size(); }
    // At most `pages` clean decoded pages kept between operations (page_cache.h); 0, the
    // default: every page read stays decoded.
    void setCacheLimit(std::size_t pages) { cacheLimit_ = pages; }
    // Decoded pages in memory.
    std::size_t cachedPages() const { return cache_.size(); }
    // Forgets cached pages (after writing held ones).
    void dropCache() {
        flush();
        forgetPages();
    }
    // Forgets cached pages and changes not yet written (the file went back to an older state).
    void discardCache() {
        dirty_.clear();
        held_.clear();
        forgetPages();
    }

  private:
    void trimCache() {
        const std::size_t before = cache_.size();
        trimPageCache(cache_, dirty_, cacheLimit_);
        if (cache_.size() != before) {
            images_.clear();
            stored_.keepOnly(cache_);
            forgetRecentLeaves();
        }
    }
    void forgetPages() {
        cache_.clear();
        images_.clear();
        stored_.clear();
        forgetRecentLeaves();
    }
    void forgetRecentLeaves() { recentLeaves_.forget(); }
    // The coded entries of a cached leaf, made when missing or no longer matching.
    LeafImage& imageOf(PageId page, const NsxNode& leaf,
                       const std::optional<std::string>& previous);
    // The page to write for a cached node: from its leaf image when it has one.
    std::optional<std::vector<std::uint8_t>> pageOf(PageId page, const NsxNode& node, bool isRoot,
                                                    const std::optional<std::string>& previous);
    bool insertEntry(const KeyEntry& entry);

    struct Step {
        PageId page;
        std::size_t child;  // branch: which child was taken; leaf: position
        std::optional<std::string> previous;
    };
    class Builder;

    const NsxNode& load(PageId page, const std::optional<std::string>& previous, int depth);
    void store(PageId page, NsxNode node, const std::optional<std::string>& previous);
    // Writes (or, in write-back mode, holds) a cached leaf changed in place, whose size is
    // known to fit.
    void changedInPlace(PageId page, const std::optional<std::string>& previous);
    // Writes (or, in write-back mode, holds) the image of a page; `cached` when the page is (or
    // is about to be) in the cache, so that its stored bytes are worth keeping.
    void put(PageId page, std::vector<std::uint8_t> image, bool cached);
    // Writes the held images.
    void flushHeld();
    // Gives a page of the tree back to the allocator.
    void releasePage(PageId page);
    // The cached node of a page on the current path; CorruptionError when a damaged tree made
    // it disappear (a page freed while still on the path).
    const NsxNode& cached(PageId page) const;
    // Descends towards `probe`; the last step is a leaf. Returns true when `probe` is a key of a
    // branch page (then the last step is that branch and `child` the key's index).
    bool descend(const KeyEntry& probe, std::vector<Step>& path);
    void insertIntoLeaf(std::vector<Step>& path, NsxNode node);
    void insertIntoBranch(std::vector<Step>& path, KeyEntry key, PageId right);
    void growRoot(const KeyEntry& key, PageId left, PageId right);
    void eraseFromLeaf(std::vector<Step>& path, NsxNode node, std::size_t index);
    void removeEmptyLeaf(std::vector<Step>& path);
    // The cached leaf the last search ended in, when its entries enclose `probe` (first <=
    // probe < last, and first < probe when `strictlyAfterFirst`); else null.
    const NsxNode* enclosingLeaf(const KeyEntry& probe, bool strictlyAfterFirst) const;
    std::optional<KeyEntry> firstFrom(const KeyEntry& probe, bool strict);
    std::optional<KeyEntry> findUp(PageId page, const std::optional<std::string>& previous,
                                   const KeyEntry& probe, bool strict, int depth);
    std::optional<KeyEntry> findDown(PageId page, const std::optional<std::string>& previous,
                                     const KeyEntry* probe, bool inclusive, int depth);
    void walk(PageId page, const std::optional<std::string>& previous, int depth,
              const std::function<void(const KeyEntry&)>& visit);
    void collect(PageId page, const std::optional<std::string>& previous, int depth,
                 std::vector<PageId>& pages);
    [[noreturn]] void corrupt(PageId page, const std::string& what) const;

    File& file_;
    PageFormat format_;
    PageAllocator& allocator_;
    PageId root_;
    std::unordered_map<PageId, NsxNode> cache_;
    // Leaves' coded entries as the last in-place insert left them (see LeafImage). Any other
    // change of a page, and every drop of the cache, forgets its image.
    std::unordered_map<PageId, LeafImage> images_;
    // Write-back: pages changed since the last flush, coded when flushed; each with the key its
    // first entry is coded after and whether it was the root when stored.
    struct Dirty {
        std::optional<std::string> previous;
        bool root = false;
    };
    std::unordered_map<PageId, Dirty> dirty_;
    PageWriteBuffer held_;  // page images waiting for the file (bulk builds, flushes)
    StoredPages stored_;    // the file's bytes of cached pages
    // The leaf the last search ended in; used only while it is cached and encloses the probe.
    PageId lastLeaf_ = kNoPage;
    // Leaves the last in-place inserts went into, the latest first, with the key their first
    // entry is coded after. Any page stored, freed or forgotten forgets them all, so that key
    // stays true while they are kept.
    RecentLeaves<std::optional<std::string>> recentLeaves_;
    bool writeBack_ = false;
    std::size_t cacheLimit_ = 0;
};

}  // namespace xbase::nsx
