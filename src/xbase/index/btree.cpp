/*
 * Keeps a B+-tree of KeyEntry values in fixed-size pages of an index file, addressed by page byte
 * offset. Nodes are decoded by the PageCodec and held in cache_. Each interior entry is the last
 * key of its child, and the leaves of each level are linked left and right. Pages are written when
 * changed, or, with writeBack_, marked dirty and written by flush(). insert and erase record a
 * path of (page, index) steps on the way down, and the rebalancing code climbs back up that path.
 * build fills a tree from sorted input.
 */
#include "xbase/index/btree.h"

#include <algorithm>

#include "xbase/error.h"
#include "xbase/index/page_write_buffer.h"

namespace xbase {

namespace {

// A cap on tree depth, so that a cycle of child pointers throws CorruptionError instead of looping
// forever.
constexpr int kMaxDepth = 64;

// The position of the first entry not less than probe; equals the entry count when every entry is
// smaller.
std::size_t lowerIndex(const Node& node, const KeyEntry& probe) {
    const auto it = std::lower_bound(node.entries.begin(), node.entries.end(), probe, entryLess);
    return static_cast<std::size_t>(it - node.entries.begin());
}

// The position of the first entry greater than probe, so any entries equal to probe are skipped.
std::size_t upperIndex(const Node& node, const KeyEntry& probe) {
    const auto it = std::upper_bound(node.entries.begin(), node.entries.end(), probe, entryLess);
    return static_cast<std::size_t>(it - node.entries.begin());
}

// Interior entries pair one to one with children, so both are sliced over the same range; sibling
// links are not copied and the callers set them.
Node sliceOf(const Node& node, std::size_t from, std::size_t to) {
    Node part;
    part.leaf = node.leaf;
    part.entries.assign(node.entries.begin() + from, node.entries.begin() + to);
    if (!node.leaf) {
        part.children.assign(node.children.begin() + from, node.children.begin() + to);
    }
    return part;
}

}  // namespace

BTree::BTree(File& file, const PageCodec& codec, PageAllocator& allocator, PageId root)
    : file_(file), codec_(codec), allocator_(allocator), root_(root) {}

// Encodes an empty default Node with the root flag set and writes it at page.
void BTree::writeEmptyRoot(File& file, const PageCodec& codec, PageId page) {
    std::vector<std::uint8_t> bytes;
    codec.encode(Node{}, true, bytes);
    file.writeAt(page, bytes.data(), bytes.size());
}

void BTree::corrupt(PageId page, const std::string& what) const {
    throw CorruptionError(file_.path(), page == kNoPage ? 0 : page, what);
}

// The number of pages the file can hold plus one; with 512-byte pages and a 5120-byte file this
// gives 11. It bounds walks along sibling links and the page count in collectPages, so that a link
// cycle is reported.
std::uint64_t BTree::pageLimit() {
    return file_.size() / codec_.pageSize() + 1;
}

// The returned reference points into cache_ and is only usable while that page stays cached;
// callers that keep a node across other tree calls copy it.
const Node& BTree::load(PageId page) {
    if (const auto it = cache_.find(page); it != cache_.end()) {
        return it->second;
    }
    // Pointers are byte offsets of whole pages; with 512-byte pages, 1024 passes and 1000 fails.
    if (page == kNoPage || page % codec_.pageSize() != 0) {
        corrupt(page, "index page pointer " + std::to_string(page) + " is not a page");
    }
    std::vector<std::uint8_t> bytes(codec_.pageSize());
    file_.readExact(page, bytes.data(), bytes.size());
    Node node = codec_.decode(page, bytes);
    if (!node.leaf && node.children.size() != node.entries.size()) {
        corrupt(page, "interior index page without a child per entry");
    }
    // The raw page image is kept in stored_ next to the decoded node.
    stored_.keep(page, std::move(bytes));
    return cache_.emplace(page, std::move(node)).first->second;
}

// write() runs before the cache is replaced, so when it throws the cache still matches the disk.
// The remembered leaf size is dropped because node may hold a different number of entries.
void BTree::store(PageId page, Node node) {
    leafSizes_.erase(page);
    if (writeBack_) {
        dirty_.insert(page);
    } else {
        write(page, node);
    }
    cache_[page] = std::move(node);
}

// The caller edits the cached node directly and must then call changed(page) so the edit reaches
// the file or the dirty set.
Node& BTree::loadForChange(PageId page) {
    // The cache's own node: the change is made in place and changed() passes it on.
    return const_cast<Node&>(load(page));
}

// The remembered leaf size is cleared here; insert sets the new size again right after this call.
void BTree::changed(PageId page) {
    leafSizes_.erase(page);
    if (writeBack_) {
        dirty_.insert(page);
        return;
    }
    try {
        write(page, cache_.at(page));
    } catch (...) {
        // The page on disk is the old one: it is read again when next needed.
        cache_.erase(page);
        stored_.forget(page);
        throw;
    }
}

// The root flag is passed to the codec because the root page is encoded with it set.
void BTree::write(PageId page, const Node& node) {
    std::vector<std::uint8_t> bytes;
    codec_.encode(node, page == root_, bytes);
    stored_.write(file_, page, std::move(bytes), true);
}

// Dirty pages are encoded from the cache and handed over together with their previous image from
// stored_. The written images become the new stored images. dirty_ is cleared only after the
// buffer has flushed, so a failed flush leaves every page still marked dirty.
void BTree::flush() {
    if (dirty_.empty()) {
        return;
    }
    // The buffer writes the pages in file order, whatever order they come in.
    PageWriteBuffer out(file_);
    std::vector<std::uint8_t> bytes;
    for (const PageId page : dirty_) {
        codec_.encode(cache_.at(page), page == root_, bytes);
        out.put(page, bytes, stored_.take(page));
    }
    out.flush([this](PageId page, std::vector<std::uint8_t>&& image) {
        stored_.keep(page, std::move(image));
    });
    dirty_.clear();
}

// Every trace of the page is dropped before the allocator gets it back, so a later allocation of
// the same offset does not find a stale node, size, image or dirty mark.
void BTree::releasePage(PageId page) {
    leafSizes_.erase(page);
    stored_.forget(page);
    cache_.erase(page);
    dirty_.erase(page);
    allocator_.release(page);
}

// Each interior node is searched for the first entry not less than probe; since that entry is its
// child's last key, the child covers the probe. For entries [F, M, T], probe K picks child 1.
// Probe Z gets index 3, which the clamp turns into 2, so keys past the end go to the rightmost
// child. When path is given, it receives one step per interior level, root first.
PageId BTree::descend(const KeyEntry& probe, std::vector<Step>* path) {
    PageId page = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const Node& node = load(page);
        if (node.leaf) {
            return page;
        }
        if (node.entries.empty()) {
            corrupt(page, "empty interior index page");
        }
        const std::size_t i = std::min(lowerIndex(node, probe), node.entries.size() - 1);
        if (path != nullptr) {
            path->push_back({page, i});
        }
        page = node.children[i];
    }
    corrupt(root_, "index tree deeper than " + std::to_string(kMaxDepth) + " levels (a cycle)");
}

const Node& BTree::leafAt(PageId page) {
    const Node& node = load(page);
    if (!node.leaf) {
        corrupt(page, "sibling link to a page that is not a leaf");
    }
    return node;
}

// Skips empty leaves to the right until one has entries; steps counts down from pageLimit, so a
// loop in the right links throws instead of spinning.
std::optional<KeyEntry> BTree::firstOfLeafChain(PageId page) {
    for (std::uint64_t steps = pageLimit(); page != kNoPage; --steps) {
        if (steps == 0) {
            corrupt(page, "cycle in the sibling links of an index");
        }
        const Node& node = leafAt(page);
        if (!node.entries.empty()) {
            return node.entries.front();
        }
        page = node.right;
    }
    return std::nullopt;
}

// The mirror of firstOfLeafChain, walking left through the left links and taking the last entry.
std::optional<KeyEntry> BTree::lastOfLeafChain(PageId page) {
    for (std::uint64_t steps = pageLimit(); page != kNoPage; --steps) {
        if (steps == 0) {
            corrupt(page, "cycle in the sibling links of an index");
        }
        const Node& node = leafAt(page);
        if (!node.entries.empty()) {
            return node.entries.back();
        }
        page = node.left;
    }
    return std::nullopt;
}

// Follows the first child at each level down to a leaf, then returns the first entry along the
// leaf chain, or nothing when the tree is empty.
std::optional<KeyEntry> BTree::first() {
    trimCache();
    PageId page = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const Node& node = load(page);
        if (node.leaf) {
            return firstOfLeafChain(page);
        }
        if (node.entries.empty()) {
            corrupt(page, "empty interior index page");
        }
        page = node.children.front();
    }
    corrupt(root_, "index tree deeper than " + std::to_string(kMaxDepth) + " levels (a cycle)");
}

std::optional<KeyEntry> BTree::last() {
    trimCache();
    PageId page = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const Node& node = load(page);
        if (node.leaf) {
            return lastOfLeafChain(page);
        }
        if (node.entries.empty()) {
            corrupt(page, "empty interior index page");
        }
        page = node.children.back();
    }
    corrupt(root_, "index tree deeper than " + std::to_string(kMaxDepth) + " levels (a cycle)");
}

// Reuses the last leaf found when it is still cached and leafEncloses accepts the probe for it;
// otherwise it descends from the root and remembers the result.
PageId BTree::leafFor(const KeyEntry& probe) {
    if (lastLeaf_ != kNoPage) {
        if (const auto it = cache_.find(lastLeaf_);
            it != cache_.end() && leafEncloses(it->second, probe, false, false)) {
            return lastLeaf_;
        }
    }
    return lastLeaf_ = descend(probe, nullptr);
}

// When every entry of the leaf is below probe, the answer is the first entry further right, or
// nothing at the end of the tree.
std::optional<KeyEntry> BTree::lowerBound(const KeyEntry& probe) {
    trimCache();
    const PageId page = leafFor(probe);
    const Node& node = load(page);
    const std::size_t i = lowerIndex(node, probe);
    if (i < node.entries.size()) {
        return node.entries[i];
    }
    return node.right == kNoPage ? std::nullopt : firstOfLeafChain(node.right);
}

// Walks forward by one entry. Setting lastLeaf_ to the right neighbour lets the next call of a
// forward walk start there without a descent.
std::optional<KeyEntry> BTree::after(const KeyEntry& probe) {
    trimCache();
    const PageId page = leafFor(probe);
    const Node& node = load(page);
    const std::size_t i = upperIndex(node, probe);
    std::optional<KeyEntry> next;
    if (i < node.entries.size()) {
        next = node.entries[i];
    } else if (node.right != kNoPage) {
        next = firstOfLeafChain(node.right);
        lastLeaf_ = node.right;  // a walk goes on there
    }
    // A result that is not strictly greater than probe would make a caller that keeps calling
    // after() revisit the same entries forever, so it is reported as corruption.
    if (next && !entryLess(probe, *next)) {
        corrupt(page, "index keys out of order");  // a walk would not end
    }
    return next;
}

// Walks backward by one entry: the entry just before the first one not less than probe, taken from
// the left chain when the leaf has none before it.
std::optional<KeyEntry> BTree::before(const KeyEntry& probe) {
    trimCache();
    const PageId page = leafFor(probe);
    const Node& node = load(page);
    const std::size_t i = lowerIndex(node, probe);
    std::optional<KeyEntry> previous;
    if (i > 0) {
        previous = node.entries[i - 1];
    } else if (node.left != kNoPage) {
        previous = lastOfLeafChain(node.left);
    }
    if (previous && !entryLess(*previous, probe)) {
        corrupt(page, "index keys out of order");  // a walk would not end
    }
    return previous;
}

// Returns the last entry not greater than probe. For entries 3, 5, 5, 8 and probe 5, after gives 8
// and before(8) gives the second 5. When nothing is greater, the answer is the tree's last entry.
std::optional<KeyEntry> BTree::atOrBefore(const KeyEntry& probe) {
    trimCache();
    // Entries equal to the probe may continue in the right neighbour of the leaf found.
    auto next = after(probe);
    return next ? before(*next) : last();
}

bool BTree::containsKey(const std::string& key) {
    trimCache();
    // Looks up KeyEntry{key, 0} with lowerBound; the key is present when the entry found at or
    // after that probe has the same key.
    const auto found = lowerBound(KeyEntry{key, 0});
    return found && found->key == key;
}

// Returns false and changes nothing when the exact entry is already there. The fast path inserts
// into the cached leaf when the leaf's size after growth still fits. It reuses the remembered size
// when its count still matches the leaf, and otherwise asks the codec for it. Any other case
// copies the leaf and splits it.
bool BTree::insert(const KeyEntry& entry) {
    trimCache();
    std::vector<Step> path;
    // Inserts come in runs at a few places (keys that follow each other, many equal keys): a
    // leaf an earlier insert used spares the descent when it encloses the entry.
    const auto* slot = recentLeaves_.find(cache_, entry);
    const bool recent = slot != nullptr;
    // A leaf taken from recentLeaves_ leaves path empty, which is why propagateLast is skipped for
    // it on the fast path.
    const PageId page = recent ? slot->page : descend(entry, &path);
    Node& leaf = loadForChange(page);
    const std::size_t i = lowerIndex(leaf, entry);
    if (i < leaf.entries.size() && leaf.entries[i] == entry) {
        return false;
    }
    const auto at = leaf.entries.begin() + static_cast<std::ptrdiff_t>(i);
    if (leaf.leaf) {
        const auto known = leafSizes_.find(page);
        std::optional<LeafSize> size =
            known != leafSizes_.end() && known->second.count == leaf.entries.size()
                ? std::optional<LeafSize>(known->second)
                : codec_.leafSize(leaf);
        if (size)
            size = codec_.grownLeafSize(leaf, i, entry, *size);
        if (size && codec_.fits(*size)) {
            // The common case: the entry goes into the cached leaf without copying it.
            leaf.entries.insert(at, entry);
            changed(page);
            leafSizes_[page] = *size;
            if (!recent)
                propagateLast(path, leaf);
            recentLeaves_.remember(page, {});
            return true;
        }
    }
    // Splitting needs a step for every parent, which the recent-leaf shortcut did not record.
    if (recent)
        descend(entry, &path);  // a split needs the parents
    Node node = leaf;
    node.entries.insert(node.entries.begin() + static_cast<std::ptrdiff_t>(i), entry);
    rebalanceAfterGrowth(path, page, std::move(node));
    return true;
}

// Climbs the path and sets each parent's entry for this child to the node's new last key. It stops
// once an entry already holds that key. It also stops after a child that is not its parent's last
// one, because the grandparent's entry is the parent's last key, which did not change.
void BTree::propagateLast(const std::vector<Step>& path, const Node& node) {
    if (node.entries.empty()) {
        return;
    }
    const KeyEntry last = node.entries.back();  // a copy: `node` may be a cached page
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        Node& parent = loadForChange(step->page);
        if (parent.entries[step->index] == last) {
            return;
        }
        parent.entries[step->index] = last;
        const bool lastChild = step->index + 1 == parent.entries.size();
        changed(step->page);
        if (!lastChild) {
            return;
        }
    }
}

// Starts at half the entries, then moves the cut down while the left part does not fit and up
// while the right part does not fit. Each part keeps at least one entry. For 10 entries whose
// first 5 overflow, it tries 4, then 3, and so on.
std::pair<Node, Node> BTree::split(const Node& node) const {
    const std::size_t n = node.entries.size();
    std::size_t mid = n / 2;
    while (mid > 1 && !codec_.fits(sliceOf(node, 0, mid))) {
        --mid;
    }
    while (mid + 1 < n && !codec_.fits(sliceOf(node, mid, n))) {
        ++mid;
    }
    return {sliceOf(node, 0, mid), sliceOf(node, mid, n)};
}

void BTree::setLink(PageId page, bool leftSide, PageId target) {
    Node& node = loadForChange(page);
    (leftSide ? node.left : node.right) = target;
    changed(page);
}

// The root keeps its own page offset, so root_ stays valid. Its contents move to two new linked
// pages, and the root becomes an interior node holding their last keys.
void BTree::splitRoot(const Node& node) {
    auto [low, high] = split(node);
    const PageId lowPage = allocator_.allocate();
    const PageId highPage = allocator_.allocate();
    low.right = highPage;
    high.left = lowPage;
    store(lowPage, low);
    store(highPage, high);
    Node root;
    root.leaf = false;
    root.entries = {low.entries.back(), high.entries.back()};
    root.children = {lowPage, highPage};
    store(root_, root);
}

// The low half stays at page and the high half gets a new page after it in the sibling chain. The
// parent's entry for page becomes low's last key, and high's last key and page are inserted right
// after it. The parent may now overflow, so the loop continues with it.
void BTree::rebalanceAfterGrowth(std::vector<Step>& path, PageId page, Node node) {
    while (!codec_.fits(node)) {
        if (page == root_) {
            splitRoot(node);
            return;
        }
        auto [low, high] = split(node);
        const PageId highPage = allocator_.allocate();
        low.left = node.left;
        low.right = highPage;
        high.left = page;
        high.right = node.right;
        if (node.right != kNoPage) {
            // The old right neighbour now follows the new high page, so its left link is pointed
            // at it.
            setLink(node.right, true, highPage);
        }
        store(page, low);
        store(highPage, high);
        // page is not the root here, so the path holds its parent as the last step.
        const Step step = path.back();
        path.pop_back();
        Node parent = load(step.page);
        const auto at = static_cast<std::ptrdiff_t>(step.index);
        parent.entries[step.index] = low.entries.back();
        parent.entries.insert(parent.entries.begin() + at + 1, high.entries.back());
        parent.children.insert(parent.children.begin() + at + 1, highPage);
        page = step.page;
        node = std::move(parent);
    }
    // Once the node fits, it is stored and its last key is pushed up, since the inserted entry may
    // have become the last one.
    store(page, std::move(node));
    propagateLast(path, cache_.at(page));
}

bool BTree::erase(const KeyEntry& entry) {
    trimCache();
    std::vector<Step> path;
    const PageId page = descend(entry, &path);
    // A copy: the leaf is edited here and stored whole by rebalanceAfterShrink.
    Node node = load(page);
    const std::size_t i = lowerIndex(node, entry);
    if (i == node.entries.size() || !(node.entries[i] == entry)) {
        return false;
    }
    node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(i));
    rebalanceAfterShrink(path, page, std::move(node));
    return true;
}

// Joins the left and right neighbours to each other around page before the page is released.
void BTree::unlink(const Node& node, PageId page) {
    if (node.left != kNoPage) {
        setLink(node.left, false, node.right);
    }
    if (node.right != kNoPage) {
        setLink(node.right, true, node.left);
    }
    releasePage(page);
}

// An emptied page below the root is unlinked and released, and its entry and child are removed
// from the parent, which may empty in turn. A non-root page that still has entries then tries a
// merge. Otherwise it is stored and its last key pushed up, because the erased entry may have been
// the last one.
void BTree::rebalanceAfterShrink(std::vector<Step>& path, PageId page, Node node) {
    while (node.entries.empty() && page != root_) {
        unlink(node, page);
        const Step step = path.back();
        path.pop_back();
        Node parent = load(step.page);
        const auto at = static_cast<std::ptrdiff_t>(step.index);
        parent.entries.erase(parent.entries.begin() + at);
        parent.children.erase(parent.children.begin() + at);
        page = step.page;
        node = std::move(parent);
    }
    if (page == root_ && node.entries.empty()) {
        node = Node{};  // an emptied interior root becomes an empty leaf
    }
    if (page != root_ && mergeWithNeighbour(path, page, node)) {
        return;
    }
    store(page, std::move(node));
    propagateLast(path, cache_.at(page));
}

// Joins a page that lost entries with a neighbour under the same parent when both fit into one
// page, so trees under heavy deletion do not keep many half-empty pages.
bool BTree::mergeWithNeighbour(std::vector<Step>& path, PageId page, const Node& node) {
    const Step step = path.back();
    const Node& parent = load(step.page);
    std::vector<std::size_t> candidates;  // left member of each pair that could merge
    if (step.index + 1 < parent.entries.size()) {
        candidates.push_back(step.index);
    }
    if (step.index > 0) {
        candidates.push_back(step.index - 1);
    }
    for (const std::size_t leftIndex : candidates) {
        const PageId leftPage = parent.children[leftIndex];
        const PageId rightPage = parent.children[leftIndex + 1];
        Node merged = leftPage == page ? node : load(leftPage);
        const Node right = rightPage == page ? node : load(rightPage);
        merged.entries.insert(merged.entries.end(), right.entries.begin(), right.entries.end());
        merged.children.insert(merged.children.end(), right.children.begin(), right.children.end());
        // A pair whose combined entries would overflow one page is skipped in favour of the other
        // neighbour.
        if (!codec_.fits(merged)) {
            continue;
        }
        merged.right = right.right;
        if (right.right != kNoPage) {
            setLink(right.right, true, leftPage);
        }
        releasePage(rightPage);
        store(leftPage, merged);
        Node newParent = parent;
        const auto at = static_cast<std::ptrdiff_t>(leftIndex);
        // The parent drops the left page's entry and the right page's child, then gives the
        // remaining entry the merged page's last key, which was the right page's last key. The
        // parent has lost an entry, so it is rebalanced in turn.
        newParent.entries.erase(newParent.entries.begin() + at);
        newParent.children.erase(newParent.children.begin() + at + 1);
        newParent.entries[leftIndex] = merged.entries.back();
        path.pop_back();
        rebalanceAfterShrink(path, step.page, std::move(newParent));
        return true;
    }
    return false;
}

// Collects pages level by level, root first; it ends when a level adds no children. It throws when
// the count exceeds the pages the file can hold or the depth passes kMaxDepth.
std::vector<PageId> BTree::collectPages() {
    std::vector<PageId> pages{root_};
    std::vector<PageId> level{root_};
    const std::uint64_t limit = pageLimit();
    for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
        std::vector<PageId> below;
        for (const PageId page : level) {
            const Node& node = load(page);
            below.insert(below.end(), node.children.begin(), node.children.end());
        }
        pages.insert(pages.end(), below.begin(), below.end());
        if (pages.size() > limit) {
            corrupt(root_, "index tree holds more pages than the file");
        }
        level = std::move(below);
    }
    if (!level.empty()) {
        corrupt(root_, "index tree deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    return pages;
}

// Releases the root page too, unlike build.
void BTree::releaseAll() {
    for (const PageId page : collectPages()) {
        releasePage(page);
    }
    forgetPages();
}

// Bulk-loads the tree from sorted entries, replacing its old pages but keeping the root page
// offset. First it fixes where each leaf ends. Then it writes the tree level by level from the
// leaves up, collecting each level's parents as it goes. Last, the single top node is stored at
// root_.
void BTree::build(const SortedEntries& sorted, const ProgressFn& progress) {
    const auto old = collectPages();
    for (std::size_t i = 1; i < old.size(); ++i) {
        releasePage(old[i]);
    }
    discardCache();
    // Where each leaf ends when every leaf is as full as it goes.
    std::vector<std::size_t> leafEnds;
    {
        auto sizer = codec_.leafSizer(sorted.maxRecno());
        KeyEntry e;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            sorted.get(i, e);
            // When the sizer rejects an entry, the current leaf ends before it and a fresh sizer
            // starts the next leaf with it. If the sizer takes 4 entries out of 10, leafEnds
            // becomes 4, 8, 10.
            if (!sizer->add(e)) {
                leafEnds.push_back(i);
                sizer = codec_.leafSizer(sorted.maxRecno());
                sizer->add(e);
            }
        }
        // With no entries this leaves leafEnds as {0}: total is 1 and the root becomes an empty
        // leaf.
        leafEnds.push_back(sorted.size());
    }
    // Leaf i, decoded form, in one node reused for every leaf (its keys keep their storage).
    Node leaf;
    const auto fillLeaf = [&](std::size_t i) -> Node& {
        const std::size_t from = i == 0 ? 0 : leafEnds[i - 1];
        leaf.entries.resize(leafEnds[i] - from);
        for (std::size_t k = from; k < leafEnds[i]; ++k) {
            sorted.get(k, leaf.entries[k - from]);
        }
        return leaf;
    };
    const std::size_t total = leafEnds.size();
    std::size_t written = 0;
    // Pages below the root go to the file in large runs (whenever many have piled up), all
    // before the root that makes them reachable; they are not cached. `level` holds the nodes of
    // the level being written once it is above the leaves.
    PageWriteBuffer out(file_);
    std::vector<std::uint8_t> bytes;
    std::vector<Node> level;
    bool leaves = true;
    std::size_t count = total;
    while (count > 1) {
        // All pages of a level are allocated before any node is encoded, so that each node's left
        // and right links can name its neighbours.
        std::vector<PageId> pages(count);
        for (auto& page : pages) {
            page = allocator_.allocate();
        }
        Node parent;
        parent.leaf = false;
        std::vector<Node> above;
        for (std::size_t i = 0; i < count; ++i) {
            Node& node = leaves ? fillLeaf(i) : level[i];
            node.left = i == 0 ? kNoPage : pages[i - 1];
            node.right = i + 1 == count ? kNoPage : pages[i + 1];
            // None of these pages is the root, so each is encoded with the root flag clear.
            codec_.encode(node, false, bytes);
            out.put(pages[i], bytes);
            if (out.size() >= kMaxHeldPages) {
                out.flush();
            }
            parent.entries.push_back(node.entries.back());
            parent.children.push_back(pages[i]);
            // When the last child overflows the parent, it is moved out to start a new parent; the
            // full parent goes to the next level.
            if (!codec_.fits(parent)) {
                parent.entries.pop_back();
                parent.children.pop_back();
                above.push_back(std::move(parent));
                parent = Node{};
                parent.leaf = false;
                parent.entries.push_back(node.entries.back());
                parent.children.push_back(pages[i]);
            }
            // written counts nodes of every level, while total counts leaves only, so the
            // percentage is capped at 99 until the final 100.
            if (progress && ++written % 64 == 0) {
                progress(static_cast<int>(std::min<std::size_t>(99, written * 100 / total)));
            }
        }
        above.push_back(std::move(parent));
        level = std::move(above);
        leaves = false;
        count = level.size();
    }
    out.flush();
    // A single leaf becomes the root directly; otherwise the one node left at the top level does.
    if (leaves) {
        fillLeaf(0);
        leaf.left = leaf.right = kNoPage;
        store(root_, std::move(leaf));
    } else {
        store(root_, std::move(level.front()));
    }
    if (progress) {
        progress(100);
    }
}

// Goes down the first children to the leftmost leaf, then visits every entry in key order through
// the right links, bounded by pageLimit against cycles.
void BTree::forEach(const std::function<void(const KeyEntry&)>& visit) {
    PageId page = root_;
    for (int depth = 0; !load(page).leaf; ++depth) {
        const Node& node = load(page);
        if (depth == kMaxDepth || node.entries.empty()) {
            corrupt(page, "index tree without a leftmost leaf");
        }
        page = node.children.front();
    }
    for (std::uint64_t steps = pageLimit(); page != kNoPage; --steps) {
        if (steps == 0) {
            corrupt(page, "cycle in the sibling links of an index");
        }
        const Node& node = leafAt(page);
        for (const auto& e : node.entries) {
            visit(e);
        }
        page = node.right;
    }
}

// Checks the tree level by level. It checks that every leaf is at the same depth and that sibling
// links follow level order, also across parent boundaries. It also checks that no page below the
// root is empty and that each page's last entry equals its parent's entry. Keys must rise strictly
// along a whole level, and no page may be reachable twice. It returns the depth, the page list and
// the leaf entry count.
BTree::Shape BTree::verify() {
    Shape shape;
    std::unordered_map<PageId, bool> seen{{root_, true}};
    std::vector<PageId> level{root_};
    std::vector<KeyEntry> expectedLast;  // per page of `level`, from its parent
    // A copy: the page cache may drop the page the last entry came from while the walk goes on.
    std::optional<KeyEntry> previous;
    for (int depth = 1; !level.empty(); ++depth) {
        if (depth > kMaxDepth) {
            corrupt(root_, "index tree deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        shape.depth = depth;
        const bool leafLevel = load(level.front()).leaf;
        std::vector<PageId> below;
        std::vector<KeyEntry> belowLast;
        // Each level holds the complete key order on its own, so the order check restarts at each
        // level.
        previous.reset();
        for (std::size_t i = 0; i < level.size(); ++i) {
            const PageId page = level[i];
            const Node& node = load(page);
            shape.pages.push_back(page);
            if (node.leaf != leafLevel) {
                corrupt(page, "index leaves at different depths");
            }
            if (node.left != (i == 0 ? kNoPage : level[i - 1]) ||
                node.right != (i + 1 == level.size() ? kNoPage : level[i + 1])) {
                corrupt(page, "index sibling links do not follow the key order");
            }
            if (node.entries.empty() && page != root_) {
                corrupt(page, "empty index page below the root");
            }
            // expectedLast is empty only for the root level, which has no parent entry to match.
            if (!expectedLast.empty() && !(node.entries.back() == expectedLast[i])) {
                corrupt(page, "interior index entry differs from its child's last key");
            }
            for (const auto& e : node.entries) {
                if (previous && !entryLess(*previous, e)) {
                    corrupt(page, "index keys out of order");
                }
                previous = e;
            }
            if (leafLevel) {
                shape.entries += node.entries.size();
                continue;
            }
            for (std::size_t c = 0; c < node.children.size(); ++c) {
                if (!seen.emplace(node.children[c], true).second) {
                    corrupt(page, "index page reachable twice");
                }
                below.push_back(node.children[c]);
                belowLast.push_back(node.entries[c]);
            }
        }
        level = std::move(below);
        expectedLast = std::move(belowLast);
    }
    return shape;
}

}  // namespace xbase
