#pragma once
// Tree pages of an NSX file (formats/nsx.md, sections 4 and 5), decoded and encoded.
//
// The tree is of the NTX shape: a key in a branch page is itself an entry and is not repeated
// in a leaf. A branch holds n keys and n + 1 children: children[0] is the "lower page" (keys
// below key 0), children[i + 1] the page of keys between key i and key i + 1.
//
// Leaf entries are compressed against the entry before them; the first entry of a leaf against
// the key of the tag's order just before the leaf (the separator in the nearest ancestor that
// was entered through a key's pointer), or against nothing for the leftmost leaf. Callers pass
// that key as `previous`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xbase/index/page_codec.h"
#include "xbase/order.h"

namespace xbase::nsx {

inline constexpr std::size_t kPageSize = 1024;
inline constexpr std::size_t kLeafHeader = 6;
inline constexpr std::size_t kBranchHeader = 8;
// Where an insert splits a leaf: at the first key whose entry would start at this offset.
inline constexpr std::size_t kLeafSplitOffset = 592;

inline constexpr std::uint8_t kBranchType = 0x00;
inline constexpr std::uint8_t kRootFlag = 0x01;
inline constexpr std::uint8_t kLeafFlag = 0x02;
inline constexpr std::uint8_t kFreePageMark = 0x66;

struct NsxNode {
    bool leaf = true;
    std::vector<KeyEntry> entries;
    std::vector<PageId> children;  // branches only: entries.size() + 1 pages
    int recnoWidth = 2;            // leaves only: bytes per record number, 1..4
};

// The key length and pad byte of one tag, plus the file name for error messages.
struct PageFormat {
    std::string path;
    int keyLength = 0;
    char pad = ' ';
    // Page addresses stored as page numbers (the large-file variant) instead of byte offsets.
    // Node children are byte offsets either way.
    bool pageNumbers = false;
};

inline std::size_t branchCapacity(int keyLength) {
    return (kPageSize - kBranchHeader) / (static_cast<std::size_t>(keyLength) + 8);
}

// The smallest record-number width a leaf holding `recno` needs (never less than 2).
int recnoWidthFor(std::uint32_t recno);

// Decodes the page at `page`. Throws CorruptionError (naming the file and offset) on bytes
// that are not a valid branch or leaf of this tag, including a free page.
// REQUIRES: bytes.size() == kPageSize.
NsxNode decodePage(const PageFormat& format, PageId page, const std::vector<std::uint8_t>& bytes,
                   const std::optional<std::string>& previous);

// The bytes one leaf entry takes when coded after the key `previous` (nullptr: none).
int leafEntryBytes(const PageFormat& format, const KeyEntry& entry, const std::string* previous,
                   int recnoWidth);

// The coded entries of one leaf (entries compressed in order starting from `after`). A writer
// keeps one next to a cached leaf, so that an insert recodes only the entry it adds and the one
// after it instead of the whole page.
struct LeafImage {
    std::vector<std::uint8_t> body;     // the coded entries, without the leaf header
    std::vector<std::uint32_t> starts;  // where each entry starts in `body`
    std::optional<std::string> after;   // the key the first entry is coded after
    int width = 0;                      // record-number width
};
// The image of `leaf`'s entries coded after `previous`.
LeafImage makeLeafImage(const PageFormat& format, const NsxNode& leaf,
                        const std::optional<std::string>& previous);
// Codes `entry` into `image` before entry `at` of `entries` (the leaf's entries, still without
// it). Returns false, leaving the image as it was, when the leaf would no longer fit one page.
// REQUIRES: the image is of `entries`, and `entry` needs no wider record number.
bool insertIntoImage(const PageFormat& format, LeafImage& image,
                     const std::vector<KeyEntry>& entries, std::size_t at, const KeyEntry& entry);
// The page of a leaf whose entries `image` holds. REQUIRES: the body fits the page.
std::vector<std::uint8_t> leafPage(const LeafImage& image, bool isRoot);

// The page image of `node`, or nothing when it does not fit into one page. `isRoot` sets the
// root bit of the page type.
std::optional<std::vector<std::uint8_t>> encodePage(const PageFormat& format, const NsxNode& node,
                                                    bool isRoot,
                                                    const std::optional<std::string>& previous);

}  // namespace xbase::nsx
