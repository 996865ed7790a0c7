/*
 * Maintains one tag's B-tree of NTX shape over 1024-byte pages, caching decoded nodes, the coded
 * entries of leaves and raw page bytes. Every descent passes down the key before each subtree,
 * because a leaf's first entry is decoded and encoded against it. Writes go through store or
 * changedInPlace. These encode at once, or, in write-back mode, mark the page dirty so that flush
 * encodes it later into held_ before the bytes are written out. Inserts try a recently used leaf
 * and the in-place image first, and fall back to splitting leaves and branches upward. Erases
 * replace a branch key with its successor and remove emptied leaves.
 */
#include "xbase/index/nsx/nsx_tree.h"

#include <algorithm>
#include <set>

#include "xbase/error.h"

namespace xbase::nsx {

namespace {

// Deeper than any real tree (a 250-byte key still gives 3 keys per branch); a deeper descent
// means a cycle of pointers.
constexpr int kMaxDepth = 40;

// The first child inherits the key that came before its parent; child i > 0 comes after branch key
// i - 1. For example, child 2 of a branch gets entries[1].key.
std::optional<std::string> keyBefore(const NsxNode& branch, std::size_t child,
                                     const std::optional<std::string>& previous) {
    return child > 0 ? std::optional<std::string>(branch.entries[child - 1].key) : previous;
}

// The index of the first entry not less than the probe, which is also the child to descend into.
std::size_t countLess(const std::vector<KeyEntry>& entries, const KeyEntry& probe) {
    return static_cast<std::size_t>(
        std::lower_bound(entries.begin(), entries.end(), probe, entryLess) - entries.begin());
}

}  // namespace

NsxTree::NsxTree(File& file, PageFormat format, PageAllocator& allocator, PageId root)
    : file_(file), format_(std::move(format)), allocator_(allocator), root_(root), held_(file) {}

// An empty leaf always fits a page, so the optional from encodePage is always filled.
void NsxTree::writeEmptyRoot(File& file, const PageFormat& format, PageId page) {
    const auto bytes = encodePage(format, NsxNode{}, true, std::nullopt);
    file.writeAt(page, bytes->data(), bytes->size());
}

void NsxTree::corrupt(PageId page, const std::string& what) const {
    throw CorruptionError(format_.path, page, what);
}

// Depth is checked first, so a cycle is caught even when its pages are cached. A page held for
// write-back is decoded from its pending image rather than from disk. Raw bytes are kept only when
// they came from disk.
const NsxNode& NsxTree::load(PageId page, const std::optional<std::string>& previous, int depth) {
    if (depth > kMaxDepth)
        corrupt(page, "index tree deeper than possible (pages point in a circle)");
    const auto it = cache_.find(page);
    if (it != cache_.end())
        return it->second;
    if (page == 0 || page % kPageSize != 0)
        corrupt(page, "index tree points to no page");
    NsxNode node;
    std::vector<std::uint8_t> bytes;
    if (const auto* image = held_.find(page)) {
        node = decodePage(format_, page, *image, previous);
    } else {
        bytes.resize(kPageSize);
        file_.readExact(page, bytes.data(), bytes.size());
        node = decodePage(format_, page, bytes, previous);
    }
    // Only the root may be an empty leaf; erase frees a non-root leaf when its last entry goes.
    if (node.leaf && node.entries.empty() && page != root_)
        corrupt(page, "empty leaf below the root");
    if (!bytes.empty())
        stored_.keep(page, std::move(bytes));
    return cache_.emplace(page, std::move(node)).first->second;
}

// Any leaf image and remembered leaves become stale when a node is replaced. In write-back mode,
// encoding is put off, but the previous key and root bit recorded now are the ones used then.
void NsxTree::store(PageId page, NsxNode node, const std::optional<std::string>& previous) {
    images_.erase(page);
    forgetRecentLeaves();
    if (writeBack_) {
        // Coded when flushed, as it is now: after `previous`, with the root bit it has now.
        if (!node.leaf && node.entries.size() > branchCapacity(format_.keyLength))
            throw Error(format_.path, "internal error: an index page overflowed");
        dirty_[page] = Dirty{previous, page == root_};
        cache_[page] = std::move(node);
        return;
    }
    auto bytes = encodePage(format_, node, page == root_, previous);
    if (!bytes)
        throw Error(format_.path, "internal error: an index page overflowed");
    put(page, std::move(*bytes), true);
    cache_[page] = std::move(node);
}

// The cached node was already changed by the caller. If encoding or writing fails, the cached
// node, image and bytes are dropped, so the next load reads the old page from disk again.
void NsxTree::changedInPlace(PageId page, const std::optional<std::string>& previous) {
    if (writeBack_) {
        dirty_[page] = Dirty{previous, page == root_};
        return;
    }
    try {
        auto bytes = pageOf(page, cached(page), page == root_, previous);
        if (!bytes)
            throw Error(format_.path, "internal error: an index page overflowed");
        put(page, std::move(*bytes), true);
    } catch (...) {
        // The page on disk is the old one: it is read again when next needed.
        cache_.erase(page);
        images_.erase(page);
        stored_.forget(page);
        forgetRecentLeaves();
        throw;
    }
}

// Reuses the image only while it matches the leaf: the same base key, the same record width and
// the same entry count. Otherwise the whole leaf is recoded.
LeafImage& NsxTree::imageOf(PageId page, const NsxNode& leaf,
                            const std::optional<std::string>& previous) {
    auto [it, made] = images_.try_emplace(page);
    LeafImage& image = it->second;
    if (made || image.after != previous || image.width != leaf.recnoWidth ||
        image.starts.size() != leaf.entries.size())
        image = makeLeafImage(format_, leaf, previous);
    return image;
}

// A leaf whose image still matches is written from that image without recoding any entry;
// everything else goes through encodePage.
std::optional<std::vector<std::uint8_t>> NsxTree::pageOf(
    PageId page, const NsxNode& node, bool isRoot, const std::optional<std::string>& previous) {
    const auto image = images_.find(page);
    if (node.leaf && image != images_.end() && image->second.after == previous &&
        image->second.width == node.recnoWidth &&
        image->second.starts.size() == node.entries.size())
        return leafPage(image->second, isRoot);
    return encodePage(format_, node, isRoot, previous);
}

// Each dirty page is encoded with the base key and root bit recorded when it was stored. Its raw
// bytes are then handed to held_ together with the bytes last stored for it.
void NsxTree::flush() {
    for (const auto& [page, dirty] : dirty_) {
        auto bytes = pageOf(page, cached(page), dirty.root, dirty.previous);
        if (!bytes)
            throw Error(format_.path, "internal error: an index page overflowed");
        held_.put(page, std::move(*bytes), stored_.take(page));
    }
    dirty_.clear();
    flushHeld();
}

void NsxTree::flushHeld() {
    held_.flush([this](PageId page, std::vector<std::uint8_t>&& image) {
        // Bulk builds write pages they do not keep decoded.
        if (cache_.count(page) != 0)
            stored_.keep(page, std::move(image));
    });
}

// In write-back mode the image waits in held_; otherwise stored_ writes it to the file now.
void NsxTree::put(PageId page, std::vector<std::uint8_t> image, bool cached) {
    if (writeBack_)
        held_.put(page, std::move(image), stored_.take(page));
    else
        stored_.write(file_, page, std::move(image), cached);
}

// Every trace of the page goes before the allocator gets it back, so a reuse of the page cannot be
// served stale data.
void NsxTree::releasePage(PageId page) {
    forgetRecentLeaves();
    dirty_.erase(page);
    held_.drop(page);
    stored_.forget(page);
    cache_.erase(page);
    images_.erase(page);
    allocator_.release(page);
}

// Callers only ask for pages loaded in the same operation, so a missing page means it was released
// or replaced by a page that appears twice in the tree.
const NsxNode& NsxTree::cached(PageId page) const {
    const auto it = cache_.find(page);
    if (it == cache_.end())
        corrupt(page, "index page used twice in one tree");
    return it->second;
}

// ---- reading ----

std::optional<KeyEntry> NsxTree::findUp(PageId page, const std::optional<std::string>& previous,
                                        const KeyEntry& probe, bool strict, int depth) {
    // Recursion visits the child before the probe position first. If that subtree has no answer,
    // branch entry i is the next one in order.
    const NsxNode& node = load(page, previous, depth);
    // The first entry after (strict) or not before the probe; pages hold their entries in order.
    const auto it =
        strict ? std::upper_bound(node.entries.begin(), node.entries.end(), probe, entryLess)
               : std::lower_bound(node.entries.begin(), node.entries.end(), probe, entryLess);
    const std::size_t i = static_cast<std::size_t>(it - node.entries.begin());
    // The last leaf reached is remembered, so the next walk step can try it without a descent.
    if (node.leaf) {
        lastLeaf_ = page;
        return it == node.entries.end() ? std::nullopt : std::optional<KeyEntry>(*it);
    }
    if (auto below =
            findUp(node.children[i], keyBefore(node, i, previous), probe, strict, depth + 1))
        return below;
    return i < node.entries.size() ? std::optional<KeyEntry>(node.entries[i]) : std::nullopt;
}

std::optional<KeyEntry> NsxTree::findDown(PageId page, const std::optional<std::string>& previous,
                                          const KeyEntry* probe, bool inclusive, int depth) {
    const NsxNode& node = load(page, previous, depth);
    // How many entries lie before the probe (inclusive: not after it); all without a probe.
    const auto& entries = node.entries;
    // Without a probe every entry counts, so the descent follows the last child and the result is
    // the greatest entry.
    const std::size_t i = static_cast<std::size_t>(
        !probe ? entries.size()
        : inclusive
            ? std::upper_bound(entries.begin(), entries.end(), *probe, entryLess) - entries.begin()
            : std::lower_bound(entries.begin(), entries.end(), *probe, entryLess) -
                  entries.begin());
    if (node.leaf) {
        lastLeaf_ = page;
        return i > 0 ? std::optional<KeyEntry>(node.entries[i - 1]) : std::nullopt;
    }
    if (auto r =
            findDown(node.children[i], keyBefore(node, i, previous), probe, inclusive, depth + 1))
        return r;
    // Nothing below the chosen child, so the branch key just before it is the answer.
    return i > 0 ? std::optional<KeyEntry>(node.entries[i - 1]) : std::nullopt;
}

std::optional<KeyEntry> NsxTree::first() {
    trimCache();
    // The descent starts with no previous key, which is right for the root and so for the leftmost
    // leaf.
    return findUp(root_, std::nullopt, KeyEntry{}, false, 0);
}
std::optional<KeyEntry> NsxTree::last() {
    trimCache();
    return findDown(root_, std::nullopt, nullptr, true, 0);
}
// Branch keys lie between leaves, so an answer between a leaf's first and last entries is that
// leaf's: walks and nearby seeks find it there without a descent.
const NsxNode* NsxTree::enclosingLeaf(const KeyEntry& probe, bool strictlyAfterFirst) const {
    if (lastLeaf_ == kNoPage)
        return nullptr;
    const auto it = cache_.find(lastLeaf_);
    return it != cache_.end() && leafEncloses(it->second, probe, strictlyAfterFirst, true)
               ? &it->second
               : nullptr;
}

// The searches bisect pages, which assumes their entries in order; an answer on the wrong side
// of the probe shows a damaged page (and would make a walk go round for ever).
// The first entry not before (strict: after) the probe.
std::optional<KeyEntry> NsxTree::firstFrom(const KeyEntry& probe, bool strict) {
    trimCache();
    std::optional<KeyEntry> e;
    // A hit in the remembered leaf only counts if it lies inside that leaf; otherwise the full
    // descent decides.
    if (const NsxNode* leaf = enclosingLeaf(probe, false)) {
        const auto& v = leaf->entries;
        const auto it = strict ? std::upper_bound(v.begin(), v.end(), probe, entryLess)
                               : std::lower_bound(v.begin(), v.end(), probe, entryLess);
        if (it != v.end())
            e = *it;
    }
    if (!e)
        e = findUp(root_, std::nullopt, probe, strict, 0);
    // A result before the probe (or equal to it, for strict) can only come from entries out of
    // order; it is reported rather than returned, so a walk cannot loop.
    if (e && (strict ? !entryLess(probe, *e) : entryLess(*e, probe)))
        corrupt(root_, "index keys out of order");
    return e;
}
std::optional<KeyEntry> NsxTree::lowerBound(const KeyEntry& probe) {
    return firstFrom(probe, false);
}
std::optional<KeyEntry> NsxTree::after(const KeyEntry& probe) {
    return firstFrom(probe, true);
}
std::optional<KeyEntry> NsxTree::before(const KeyEntry& probe) {
    trimCache();
    std::optional<KeyEntry> e;
    // Here the leaf is used only when the probe lies past its first entry, so that a predecessor
    // exists inside it.
    if (const NsxNode* leaf = enclosingLeaf(probe, true)) {
        const auto& v = leaf->entries;
        if (auto it = std::lower_bound(v.begin(), v.end(), probe, entryLess); it != v.begin())
            e = *std::prev(it);
    }
    if (!e)
        e = findDown(root_, std::nullopt, &probe, false, 0);
    if (e && !entryLess(*e, probe))
        corrupt(root_, "index keys out of order");
    return e;
}
std::optional<KeyEntry> NsxTree::atOrBefore(const KeyEntry& probe) {
    trimCache();
    // No cached-leaf shortcut: the answer is always found by a full descent.
    auto e = findDown(root_, std::nullopt, &probe, true, 0);
    if (e && entryLess(probe, *e))
        corrupt(root_, "index keys out of order");
    return e;
}

bool NsxTree::containsKey(const std::string& key) {
    trimCache();
    // Finds the first entry not before (key, 0); the key is present exactly when that entry
    // carries it.
    const auto e = lowerBound(KeyEntry{key, 0});
    return e && e->key == key;
}

void NsxTree::walk(PageId page, const std::optional<std::string>& previous, int depth,
                   const std::function<void(const KeyEntry&)>& visit) {
    const NsxNode& node = load(page, previous, depth);
    if (node.leaf) {
        for (const auto& e : node.entries)
            visit(e);
        return;
    }
    // In-order walk: each subtree is visited, then the branch key that follows it.
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        walk(node.children[i], keyBefore(node, i, previous), depth + 1, visit);
        if (i < node.entries.size())
            visit(node.entries[i]);
    }
}

void NsxTree::forEach(const std::function<void(const KeyEntry&)>& visit) {
    walk(root_, std::nullopt, 0, visit);
}

// Checks that no page is reached twice, that all leaves are at one depth, and that every key has
// the tag's length and follows the one before strictly. The depth counts levels: a root that is a
// leaf gives 1.
NsxTree::Shape NsxTree::verify() {
    Shape shape;
    std::set<PageId> seen;
    std::optional<KeyEntry> prior;
    int leafDepth = -1;
    std::function<void(PageId, const std::optional<std::string>&, int)> visit =
        [&](PageId page, const std::optional<std::string>& previous, int depth) {
            if (!seen.insert(page).second)
                corrupt(page, "index page reached twice");
            shape.pages.push_back(page);
            const NsxNode& node = load(page, previous, depth);
            const auto check = [&](const KeyEntry& e) {
                if (e.key.size() != static_cast<std::size_t>(format_.keyLength))
                    corrupt(page, "key of the wrong length");
                if (prior && !entryLess(*prior, e))
                    corrupt(page, "keys out of order");
                prior = e;
                ++shape.entries;
            };
            if (node.leaf) {
                if (leafDepth >= 0 && leafDepth != depth)
                    corrupt(page, "leaves at different depths");
                leafDepth = depth;
                for (const auto& e : node.entries)
                    check(e);
                return;
            }
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                visit(node.children[i], keyBefore(node, i, previous), depth + 1);
                if (i < node.entries.size())
                    check(node.entries[i]);
            }
        };
    visit(root_, std::nullopt, 0);
    shape.depth = leafDepth + 1;
    return shape;
}

void NsxTree::collect(PageId page, const std::optional<std::string>& previous, int depth,
                      std::vector<PageId>& pages) {
    const NsxNode& node = load(page, previous, depth);
    pages.push_back(page);
    if (node.leaf)
        return;
    for (std::size_t i = 0; i < node.children.size(); ++i)
        collect(node.children[i], keyBefore(node, i, previous), depth + 1, pages);
}

// All pages are collected first, because releasing a page drops it from the cache that collect
// reads.
void NsxTree::releaseAll() {
    std::vector<PageId> pages;
    collect(root_, std::nullopt, 0, pages);
    for (PageId p : pages)
        releasePage(p);
    forgetPages();
}

// ---- insert ----

bool NsxTree::descend(const KeyEntry& probe, std::vector<Step>& path) {
    path.clear();
    PageId page = root_;
    std::optional<std::string> previous;
    // The path keeps, for each page visited, the child index taken and the previous key of that
    // page, for later splits and stores.
    for (int depth = 0;; ++depth) {
        for (const Step& s : path)
            if (s.page == page)
                corrupt(page, "index page used twice in one tree");
        const NsxNode& node = load(page, previous, depth);
        const std::size_t i = countLess(node.entries, probe);
        // A probe equal to a branch key stops the descent; the entry then lives only in that
        // branch.
        if (!node.leaf && i < node.entries.size() && node.entries[i] == probe) {
            path.push_back({page, i, previous});
            return true;
        }
        path.push_back({page, i, previous});
        if (node.leaf)
            return false;
        previous = keyBefore(node, i, previous);
        page = node.children[i];
    }
}

bool NsxTree::insert(const KeyEntry& entry) {
    trimCache();
    return insertEntry(entry);
}

bool NsxTree::insertEntry(const KeyEntry& entry) {
    // Inserts come in runs at a few places (keys that follow each other, many equal keys): a
    // leaf an earlier insert used spares the descent when it encloses the entry.
    std::vector<Step> path;
    PageId page;
    std::size_t pos;
    std::optional<std::string> previous;
    // With a remembered leaf the path stays empty, which is fine as long as no split is needed.
    const auto* recent = recentLeaves_.find(cache_, entry);
    if (recent) {
        page = recent->page;
        previous = recent->extra;
        pos = countLess(cached(page).entries, entry);
    } else {
        if (descend(entry, path))
            return false;
        page = path.back().page;
        pos = path.back().child;
        previous = path.back().previous;
    }
    NsxNode& leaf = const_cast<NsxNode&>(cached(page));
    // An entry already present (same key and record) is not inserted twice.
    if (pos < leaf.entries.size() && leaf.entries[pos] == entry)
        return false;
    // A record number that needs more bytes widens the whole leaf, which forces a full recode.
    const int width = std::max(leaf.recnoWidth, recnoWidthFor(entry.recno));
    const auto at = static_cast<std::ptrdiff_t>(pos);
    if (width == leaf.recnoWidth) {
        // The common case: the entry goes into the cached leaf and its coded entries without
        // copying or recoding the page.
        LeafImage& image = imageOf(page, leaf, previous);
        if (insertIntoImage(format_, image, leaf.entries, pos, entry)) {
            leaf.entries.insert(leaf.entries.begin() + at, entry);
            changedInPlace(page, previous);
            recentLeaves_.remember(page, previous);
            return true;
        }
    }
    // A split needs the parent pages, which only a descent records; finding the entry in a branch
    // then contradicts the leaf that enclosed it.
    if (recent && descend(entry, path))
        corrupt(page, "index key found in a branch and in a leaf");  // a split needs the parents
    NsxNode node = leaf;
    node.entries.insert(node.entries.begin() + at, entry);
    node.recnoWidth = width;
    insertIntoLeaf(path, std::move(node));
    return true;
}

void NsxTree::insertIntoLeaf(std::vector<Step>& path, NsxNode node) {
    const Step step = path.back();
    const LeafImage coded = makeLeafImage(format_, node, step.previous);
    if (kLeafHeader + coded.body.size() <= kPageSize) {
        store(step.page, std::move(node), step.previous);
        return;
    }
    const std::size_t n = node.entries.size();
    if (n < 3)
        throw Error(format_.path, "internal error: a leaf of fewer than three keys overflowed");
    // The split entry is the first whose coded start reaches kLeafSplitOffset. It is clamped so
    // both halves keep at least one entry: for n = 5 and s = 4 it becomes 3.
    std::size_t s = 0;
    while (s < n && kLeafHeader + coded.starts[s] < kLeafSplitOffset)
        ++s;
    s = std::clamp<std::size_t>(s, 1, n - 2);
    NsxNode left, right;
    left.recnoWidth = right.recnoWidth = node.recnoWidth;
    left.entries.assign(node.entries.begin(),
                        node.entries.begin() + static_cast<std::ptrdiff_t>(s));
    right.entries.assign(node.entries.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                         node.entries.end());
    // The split entry moves up into the parent and stays in neither leaf. The right leaf is coded
    // after it.
    const KeyEntry promoted = node.entries[s];
    const PageId rightPage = allocator_.allocate();
    path.pop_back();
    if (path.empty()) {
        // growRoot runs first so that root_ already names the new page; the old root page is then
        // stored without the root bit.
        growRoot(promoted, step.page, rightPage);
        store(step.page, std::move(left), step.previous);
        store(rightPage, std::move(right), promoted.key);
        store(root_, cached(root_), std::nullopt);
        return;
    }
    store(step.page, std::move(left), step.previous);
    store(rightPage, std::move(right), promoted.key);
    insertIntoBranch(path, promoted, rightPage);
}

// The old root page stays where it is as the left child, so nothing that points to it has to
// change.
void NsxTree::growRoot(const KeyEntry& key, PageId left, PageId right) {
    NsxNode root;
    root.leaf = false;
    root.entries = {key};
    root.children = {left, right};
    root_ = allocator_.allocate();
    cache_[root_] = root;
}

void NsxTree::insertIntoBranch(std::vector<Step>& path, KeyEntry key, PageId right) {
    const Step step = path.back();
    path.pop_back();
    NsxNode node = cached(step.page);
    const std::size_t p = step.child;
    const std::size_t k = node.entries.size();
    node.entries.insert(node.entries.begin() + static_cast<std::ptrdiff_t>(p), key);
    node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(p) + 1, right);
    if (node.entries.size() <= branchCapacity(format_.keyLength)) {
        store(step.page, std::move(node), step.previous);
        return;
    }
    // The middle key moves up; when the new key lands just past the middle it moves up itself.
    const std::size_t h = (k + 1) / 2;
    const std::size_t m = p == h + 1 ? h + 1 : h;
    NsxNode left, upper;
    left.leaf = upper.leaf = false;
    left.entries.assign(node.entries.begin(),
                        node.entries.begin() + static_cast<std::ptrdiff_t>(m));
    left.children.assign(node.children.begin(),
                         node.children.begin() + static_cast<std::ptrdiff_t>(m) + 1);
    upper.entries.assign(node.entries.begin() + static_cast<std::ptrdiff_t>(m) + 1,
                         node.entries.end());
    upper.children.assign(node.children.begin() + static_cast<std::ptrdiff_t>(m) + 1,
                          node.children.end());
    const KeyEntry promoted = node.entries[m];
    const PageId upperPage = allocator_.allocate();
    if (path.empty()) {
        growRoot(promoted, step.page, upperPage);
        store(step.page, std::move(left), step.previous);
        // Branch keys are not compressed, so the new upper branch needs no previous key.
        store(upperPage, std::move(upper), std::nullopt);
        store(root_, cached(root_), std::nullopt);
        return;
    }
    store(step.page, std::move(left), step.previous);
    store(upperPage, std::move(upper), std::nullopt);
    insertIntoBranch(path, promoted, upperPage);
}

// ---- erase ----

bool NsxTree::erase(const KeyEntry& entry) {
    trimCache();
    forgetRecentLeaves();
    std::vector<Step> path;
    if (descend(entry, path)) {
        // A branch key: its in-order successor (first key of the leftmost leaf to its right)
        // takes its place, and that leaf key is removed instead.
        const std::size_t at = path.size() - 1;
        // The successor is the first entry of the leftmost leaf in the subtree right of the key.
        // That leaf's path is added under the branch's step so the leaf can be removed from it.
        NsxNode branch = cached(path[at].page);
        const std::size_t i = path[at].child;
        path[at].child = i + 1;
        PageId page = branch.children[i + 1];
        const std::optional<std::string> stored = branch.entries[i].key;
        for (int depth = static_cast<int>(path.size());; ++depth) {
            for (const Step& s : path)
                if (s.page == page)
                    corrupt(page, "index page used twice in one tree");
            const NsxNode& node = load(page, stored, depth);
            path.push_back({page, 0, stored});
            if (node.leaf)
                break;
            page = node.children[0];
        }
        NsxNode leaf = cached(path.back().page);
        const KeyEntry successor = leaf.entries.at(0);
        branch.entries[i] = successor;
        store(path[at].page, std::move(branch), path[at].previous);
        // Pages below now follow the successor, which is their new previous key; the leaf is
        // recoded against it.
        for (std::size_t j = at + 1; j < path.size(); ++j)
            path[j].previous = successor.key;
        eraseFromLeaf(path, std::move(leaf), 0);
        return true;
    }
    NsxNode node = cached(path.back().page);
    const std::size_t pos = path.back().child;
    if (pos >= node.entries.size() || !(node.entries[pos] == entry))
        return false;
    eraseFromLeaf(path, std::move(node), pos);
    return true;
}

void NsxTree::eraseFromLeaf(std::vector<Step>& path, NsxNode node, std::size_t index) {
    const Step step = path.back();
    // The root leaf may become empty; any other leaf that would lose its last entry is freed
    // instead.
    if (node.entries.size() > 1 || step.page == root_) {
        node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(index));
        store(step.page, std::move(node), step.previous);
        return;
    }
    removeEmptyLeaf(path);
}

void NsxTree::removeEmptyLeaf(std::vector<Step>& path) {
    // Free the leaf and every ancestor left without keys; the first ancestor with keys gives
    // one of them up, to be inserted again next to where the freed pages were.
    while (!path.empty()) {
        const Step step = path.back();
        path.pop_back();
        if (step.page == root_) {
            NsxNode empty;
            store(root_, std::move(empty), std::nullopt);
            return;
        }
        // Each freed page leaves its parent one child short; an emptied parent is freed in turn on
        // the next pass.
        releasePage(step.page);
        const Step& parent = path.back();
        NsxNode node = cached(parent.page);
        if (node.entries.empty())
            continue;
        KeyEntry moved;
        // When the freed child came first, the parent's first key and the freed child's slot go.
        // Otherwise the key before the freed child goes along with the child.
        if (parent.child == 0) {
            moved = node.entries.front();
            // The next subtree's leftmost leaf is coded after `moved`; the insert below codes
            // it after the key before the parent. It is read now, while its bytes still say so.
            PageId next = node.children[1];
            for (int depth = static_cast<int>(path.size()) + 1;; ++depth) {
                // The leftmost leaf of the next subtree is loaded now, decoded against `moved`.
                // Once the key is gone, that leaf is encoded against a different key.
                const NsxNode& below = load(next, moved.key, depth);
                if (below.leaf)
                    break;
                next = below.children.at(0);
            }
            node.children.erase(node.children.begin());
            node.entries.erase(node.entries.begin());
        } else {
            moved = node.entries[parent.child - 1];
            node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(parent.child) -
                               1);
            node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(parent.child));
        }
        // `moved` is inserted again, and so may be re-coded into the leaf next to where the freed
        // pages were.
        store(parent.page, std::move(node), parent.previous);
        // Still inside an erase: the cache must keep the pages of this operation.
        insertEntry(moved);
        return;
    }
}

}  // namespace xbase::nsx
