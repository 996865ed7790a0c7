#pragma once
// The format-independent index layer and how a page format plugs into it.
//
// An index file is a set of B-trees over (key bytes, record number) entries, compared as
// unsigned bytes and then by record number. BTree (btree.h) holds the tree logic: search, walk,
// insert with split, delete with merge, bulk build, verification, and a cache of decoded pages.
// It never sees bytes of a page. A format supplies:
//   - a PageCodec that turns a page's bytes into a Node and back (CDX: compressed leaves and
//     interior pages, cdx/cdx_codec.h), and says whether a Node still fits into one page;
//   - a PageAllocator that hands out and takes back pages (the format's free list);
//   - the file header, tag headers and directory, which stay inside the format's own folder.
// The tree shape is the CDX one (a B+ tree): leaves hold every entry; an interior entry holds
// the greatest entry of its child's subtree and the child's page; pages of one level are linked
// left and right. A format with another shape converts at the codec when it can, or adds its
// shape next to BTree's.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "xbase/order.h"

namespace xbase {

// A page's position: its byte offset in the file.
using PageId = std::uint64_t;
inline constexpr PageId kNoPage = std::numeric_limits<PageId>::max();

// Entries are ordered by key bytes (unsigned), then by record number.
inline bool entryLess(const KeyEntry& a, const KeyEntry& b) {
    const int c = a.key.compare(b.key);  // std::string compares as unsigned char
    return c != 0 ? c < 0 : a.recno < b.recno;
}

// One decoded page.
struct Node {
    bool leaf = true;
    // Leaf: the entries in order. Interior: entry i = the greatest entry below children[i].
    std::vector<KeyEntry> entries;
    std::vector<PageId> children;  // interior only; same size as entries
    PageId left = kNoPage;         // neighbours on the same level
    PageId right = kNoPage;
};

// Accumulates leaf entries in order and tells when the next one would overflow a page.
class LeafSizer {
  public:
    virtual ~LeafSizer() = default;
    // Adds `entry` when the page still fits with it; returns false (and adds nothing) otherwise.
    virtual bool add(const KeyEntry& entry) = 0;
};

// What a leaf's fit depends on, for codecs whose leaves compress keys: the stored key bytes,
// the greatest record number and the entry count. Lets a tree check an insert against the two
// entries it changes instead of measuring the whole page again.
struct LeafSize {
    int keyBytes = 0;
    std::uint32_t maxRecno = 0;
    std::size_t count = 0;
};

class PageCodec {
  public:
    virtual ~PageCodec() = default;
    virtual std::size_t pageSize() const = 0;
    // Decodes the page at `page`. Throws CorruptionError (naming the file and offset) on bytes
    // that do not form a valid page for this tag (bad counts, key lengths, pointers).
    virtual Node decode(PageId page, const std::vector<std::uint8_t>& bytes) const = 0;
    // Whether `node` can be encoded into one page.
    virtual bool fits(const Node& node) const = 0;
    // REQUIRES: fits(node). Writes the page image (pageSize() bytes) into `out`.
    virtual void encode(const Node& node, bool isRoot, std::vector<std::uint8_t>& out) const = 0;
    // A sizer for filling leaves during a bulk build; `maxRecno` is the greatest record number
    // the leaves will hold.
    virtual std::unique_ptr<LeafSizer> leafSizer(std::uint32_t maxRecno) const = 0;

    // The size of `leaf`, or nothing when this codec does not measure leaves this way (fits()
    // is then asked for every change).
    virtual std::optional<LeafSize> leafSize(const Node& leaf) const {
        (void)leaf;
        return std::nullopt;
    }
    // The size of `leaf` (whose size is `size`) once `entry` is inserted before position `at`;
    // `leaf` is still without it. Only called when leafSize() gives a size.
    virtual LeafSize grownLeafSize(const Node& leaf, std::size_t at, const KeyEntry& entry,
                                   LeafSize size) const {
        (void)leaf, (void)at, (void)entry;
        return size;
    }
    // Whether a leaf of that size fits one page.
    virtual bool fits(const LeafSize& size) const {
        (void)size;
        return false;
    }
};

class PageAllocator {
  public:
    virtual ~PageAllocator() = default;
    // A page for the tree, from the free list or the end of the file. Its content is undefined
    // until the tree writes it.
    virtual PageId allocate() = 0;
    // Returns a page that no tree uses any more.
    virtual void release(PageId page) = 0;
};

}  // namespace xbase
