/*
 * Converts CDX index pages between their bytes and Node. Every page opens with 12 header bytes:
 * attributes (0x01 root, 0x02 leaf), entry count, and left and right sibling links, where
 * 0xFFFFFFFF means no sibling. Interior pages hold fixed-size entries, each a full key, a
 * big-endian record number and a big-endian child page. Leaves compress their keys: each key gets
 * a packed entry of a shared width holding the record number, the bytes it shares with the
 * previous key and its count of trailing pad bytes, and the remaining fresh bytes are stored from
 * the page's end downward. leafSize, grownLeafSize, fits and the leaf sizer count bytes the same
 * way encodeLeaf lays them out, so a leaf judged to fit also encodes within one page.
 */
#include "xbase/index/cdx/cdx_codec.h"

#include <algorithm>
#include <bit>

#include "xbase/error.h"
#include "xbase/index/cdx/cdx_bytes.h"
#include "xbase/index/common_prefix.h"

namespace xbase {

namespace {

using cdx::getBe32;
using cdx::getLe;
using cdx::putBe32;
using cdx::putLe;

// Link value written for a missing sibling; decode then leaves the node's link at its default.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Attributes (2 bytes), count (2), left link (4) and right link (4).
constexpr int kPageHeader = 12;
// The common 12 bytes, then free space (2), record-number mask (4), duplicate and trailing masks
// (1 each), and the recno, duplicate and trailing bit widths and the packed entry width (1 each).
constexpr int kLeafHeader = 24;
constexpr int kPage = static_cast<int>(kCdxPageSize);

// Bits needed to hold v: 0 gives 0, 10 gives 4.
int bitLength(std::uint64_t v) {
    return static_cast<int>(std::bit_width(v));
}

// Accepts a leaf's entries one at a time, with the packed entry width fixed up front from
// maxRecno, and refuses the first entry that would overflow the page.
class CdxLeafSizer : public LeafSizer {
  public:
    CdxLeafSizer(const CdxPageCodec& codec, std::uint32_t maxRecno)
        : codec_(codec), entry_(codec.entryBytes(maxRecno)) {}
    bool add(const KeyEntry& entry) override {
        const int bytes = codec_.storedBytes(count_ == 0 ? nullptr : &previous_, entry.key);
        // Counts the header, one packed entry per key including the new one, and all fresh bytes:
        // with entry_ 4 and 100 keys of 6 fresh bytes, an entry of 6 fresh bytes needs 24 + 101*4
        // + 600 + 6 = 1034 bytes within the page.
        if (kLeafHeader + (count_ + 1) * entry_ + used_ + bytes > kPage) {
            return false;
        }
        ++count_;
        used_ += bytes;
        previous_ = entry.key;
        return true;
    }

  private:
    const CdxPageCodec& codec_;
    int entry_;
    // Entries accepted so far; used_ is their fresh key bytes.
    int count_ = 0;
    int used_ = 0;
    std::string previous_;
};

}  // namespace

// countBits_ is the width of a count from 0 to keyLength, e.g. 4 bits for keyLength 10; encodeLeaf
// uses it for both the duplicate and the trailing field.
CdxPageCodec::CdxPageCodec(std::string path, int keyLength, char padByte)
    : path_(std::move(path)),
      keyLength_(keyLength),
      pad_(padByte),
      countBits_(bitLength(static_cast<std::uint64_t>(keyLength))) {}

void CdxPageCodec::corrupt(PageId page, const std::string& what) const {
    throw CorruptionError(path_, page, what);
}

// Each interior entry is the key plus 4 recno bytes plus 4 child bytes, stacked after the 12-byte
// header.
std::size_t CdxPageCodec::interiorCapacity() const {
    return static_cast<std::size_t>((kPage - kPageHeader) / (keyLength_ + 8));
}

// Smallest width, never under 3 bytes, whose bits left over after the two count fields hold
// maxRecno: with countBits_ 4, 3 bytes leave 16 bits (recno up to 65535), while maxRecno 70000
// needs 17 bits and so 4 bytes.
int CdxPageCodec::entryBytes(std::uint32_t maxRecno) const {
    int n = 3;
    while (8 * n - 2 * countBits_ < bitLength(maxRecno)) {
        ++n;
    }
    return n;
}

// Assumes the key holds keyLength bytes; an all-pad key gives keyLength.
int CdxPageCodec::trailing(const std::string& key) const {
    int t = 0;
    while (t < keyLength_ && key[static_cast<std::size_t>(keyLength_ - 1 - t)] == pad_) {
        ++t;
    }
    return t;
}

int CdxPageCodec::storedBytes(const std::string* previous, const std::string& key) const {
    return storedBytes(previous, key, trailing(key));
}

// The shared prefix is measured only over the key's non-pad part, so duplicate plus trailing never
// exceeds keyLength. With keyLength 6 and space padding, "ABX   " after "ABCD  " has trl 3 and dup
// 2, so 1 fresh byte.
int CdxPageCodec::storedBytes(const std::string* previous, const std::string& key, int trl) const {
    int dup = 0;
    if (previous != nullptr) {
        dup = static_cast<int>(
            commonPrefix(previous->data(), key.data(), static_cast<std::size_t>(keyLength_ - trl)));
    }
    return keyLength_ - trl - dup;
}

Node CdxPageCodec::decode(PageId page, const std::vector<std::uint8_t>& bytes) const {
    const std::uint8_t* p = bytes.data();
    const int attributes = static_cast<int>(getLe(p, 2));
    const int count = static_cast<int>(getLe(p + 2, 2));
    Node node;
    // Only the leaf bit is read; the root bit is set again by encode from isRoot.
    node.leaf = (attributes & 0x02) != 0;
    const std::uint32_t links[2] = {getLe(p + 4, 4), getLe(p + 8, 4)};
    PageId* targets[2] = {&node.left, &node.right};
    for (int i = 0; i < 2; ++i) {
        if (links[i] == kNone) {
            continue;
        }
        // A link must be a nonzero multiple of the page size and must not point at the page
        // itself.
        if (links[i] == 0 || links[i] % kCdxPageSize != 0 || links[i] == page) {
            corrupt(page, "bad sibling link in index page");
        }
        *targets[i] = links[i];
    }
    // The body decoders build a fresh Node, so the links read above are copied onto it.
    Node body = node.leaf ? decodeLeaf(page, bytes, count) : decodeInterior(page, bytes, count);
    body.left = node.left;
    body.right = node.right;
    return body;
}

Node CdxPageCodec::decodeInterior(PageId page, const std::vector<std::uint8_t>& bytes,
                                  int count) const {
    const auto len = static_cast<std::size_t>(keyLength_);
    // Too large a count is rejected before any entry is read, so the entry reads stay within the
    // page.
    if (static_cast<std::size_t>(count) > interiorCapacity()) {
        corrupt(page, "interior index page holds more keys than fit");
    }
    Node node;
    node.leaf = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e =
            bytes.data() + kPageHeader + static_cast<std::size_t>(i) * (len + 8);
        const std::uint32_t child = getBe32(e + len + 4);
        if (child == 0 || child % kCdxPageSize != 0 || child == page) {
            corrupt(page, "bad child pointer in interior index page");
        }
        node.entries.push_back(
            {std::string(reinterpret_cast<const char*>(e), len), getBe32(e + len)});
        node.children.push_back(child);
    }
    return node;
}

// Bytes 20 to 23 give the recno, duplicate and trailing bit widths and the packed entry width; the
// widths must exactly fill 1 to 8 bytes, and the packed array must fit the page.
Node CdxPageCodec::decodeLeaf(PageId page, const std::vector<std::uint8_t>& bytes,
                              int count) const {
    const std::uint8_t* p = bytes.data();
    const int rb = p[20];
    const int db = p[21];
    const int tb = p[22];
    const int n = p[23];
    if (n < 1 || n > 8 || rb + db + tb != 8 * n || rb > 32 || db > 16 || tb > 16 ||
        kLeafHeader + count * n > kPage) {
        corrupt(page, "bad leaf header in index page");
    }
    Node node;
    const auto len = static_cast<std::size_t>(keyLength_);
    int pos = kPage;
    std::string previous(len, pad_);
    for (int i = 0; i < count; ++i) {
        std::uint64_t e = 0;
        for (int b = n - 1; b >= 0; --b) {
            e = (e << 8) | p[kLeafHeader + i * n + b];
        }
        // Fields run upward from bit 0: recno in rb bits, then duplicate count in db bits, then
        // trailing count in tb bits.
        const auto recno = static_cast<std::uint32_t>(e & ((std::uint64_t{1} << rb) - 1));
        // The first entry has no predecessor, so its duplicate field is ignored.
        const int dup = i == 0 ? 0 : static_cast<int>((e >> rb) & ((1u << db) - 1));
        const int trl = static_cast<int>((e >> (rb + db)) & ((1u << tb) - 1));
        const int fresh = keyLength_ - dup - trl;
        // Fresh bytes sit just below the previous key's bytes and must stay above the packed
        // array; a negative count means duplicate plus trailing exceeded keyLength.
        if (fresh < 0 || pos - fresh < kLeafHeader + count * n) {
            corrupt(page, "compressed key does not fit its index page");
        }
        pos -= fresh;
        // Shared prefix from the previous key, then the fresh bytes, then trl pad bytes, which
        // rebuilds a key of exactly keyLength bytes.
        std::string key = previous.substr(0, static_cast<std::size_t>(dup));
        key.append(reinterpret_cast<const char*>(p + pos), static_cast<std::size_t>(fresh));
        key.append(static_cast<std::size_t>(trl), pad_);
        node.entries.push_back({key, recno});
        previous = std::move(key);
    }
    return node;
}

bool CdxPageCodec::fits(const Node& node) const {
    if (!node.leaf) {
        return node.entries.size() <= interiorCapacity();
    }
    return fits(*leafSize(node));
}

// Sums the fresh bytes exactly as encodeLeaf would store them, and tracks the highest recno, which
// decides the packed entry width.
std::optional<LeafSize> CdxPageCodec::leafSize(const Node& leaf) const {
    LeafSize size;
    const std::string* previous = nullptr;
    for (const auto& e : leaf.entries) {
        size.maxRecno = std::max(size.maxRecno, e.recno);
        size.keyBytes += storedBytes(previous, e.key);
        previous = &e.key;
    }
    size.count = leaf.entries.size();
    return size;
}

LeafSize CdxPageCodec::grownLeafSize(const Node& leaf, std::size_t at, const KeyEntry& entry,
                                     LeafSize size) const {
    // Only the new key and the one after it are stored against a different neighbour.
    const std::string* before = at > 0 ? &leaf.entries[at - 1].key : nullptr;
    size.keyBytes += storedBytes(before, entry.key);
    if (at < leaf.entries.size()) {
        const std::string& after = leaf.entries[at].key;
        // Inserting "ABD" between "ABC" and "ABE" (keyLength 6, space padding) adds 1 for the new
        // key and 1 - 1 = 0 for "ABE".
        size.keyBytes += storedBytes(&entry.key, after) - storedBytes(before, after);
    }
    size.maxRecno = std::max(size.maxRecno, entry.recno);
    ++size.count;
    return size;
}

bool CdxPageCodec::fits(const LeafSize& size) const {
    const auto count = static_cast<int>(size.count);
    // Header, plus one packed entry per key at the width maxRecno needs, plus all fresh key bytes.
    return kLeafHeader + count * entryBytes(size.maxRecno) + size.keyBytes <= kPage;
}

void CdxPageCodec::encode(const Node& node, bool isRoot, std::vector<std::uint8_t>& out) const {
    // The page starts zero-filled, so unused space and unused interior slots are written as zeros.
    out.assign(kCdxPageSize, 0);
    std::uint8_t* p = out.data();
    putLe(p, (isRoot ? 1 : 0) | (node.leaf ? 2 : 0), 2);
    putLe(p + 2, node.entries.size(), 2);
    putLe(p + 4, node.left == kNoPage ? kNone : node.left, 4);
    putLe(p + 8, node.right == kNoPage ? kNone : node.right, 4);
    if (node.leaf) {
        encodeLeaf(node, out);
        return;
    }
    const auto len = static_cast<std::size_t>(keyLength_);
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        std::uint8_t* e = p + kPageHeader + i * (len + 8);
        std::copy_n(node.entries[i].key.data(), len, e);
        putBe32(e + len, node.entries[i].recno);
        // Page ids are stored in 32 bits.
        putBe32(e + len + 4, static_cast<std::uint32_t>(node.children[i]));
    }
}

// Performs no bounds check; the node must have passed fits().
void CdxPageCodec::encodeLeaf(const Node& node, std::vector<std::uint8_t>& out) const {
    std::uint8_t* p = out.data();
    std::uint32_t maxRecno = 0;
    for (const auto& e : node.entries) {
        maxRecno = std::max(maxRecno, e.recno);
    }
    const int n = entryBytes(maxRecno);
    const int db = countBits_;
    // The recno gets every bit the two count fields leave, e.g. 3 bytes with db 4 give 16 bits.
    const int rb = 8 * n - 2 * db;
    int pos = kPage;
    const std::string* previous = nullptr;
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        const std::string& key = node.entries[i].key;
        const int trl = trailing(key);
        const int fresh = storedBytes(previous, key, trl);
        // The duplicate count is derived back from the fresh count, so it matches the prefix
        // storedBytes measured.
        const int dup = keyLength_ - trl - fresh;
        pos -= fresh;
        std::copy_n(key.data() + dup, fresh, p + pos);
        const std::uint64_t e =
            node.entries[i].recno | (std::uint64_t(dup) << rb) | (std::uint64_t(trl) << (rb + db));
        putLe(p + kLeafHeader + i * static_cast<std::size_t>(n), e, n);
        previous = &key;
    }
    // Free space is the gap between the end of the packed array and the lowest key byte.
    putLe(p + 12, static_cast<std::uint64_t>(pos - kLeafHeader) - node.entries.size() * n, 2);
    // All-ones masks over the recno, duplicate and trailing widths.
    putLe(p + 14, (std::uint64_t{1} << rb) - 1, 4);
    p[18] = static_cast<std::uint8_t>((1u << db) - 1);
    p[19] = static_cast<std::uint8_t>((1u << db) - 1);
    p[20] = static_cast<std::uint8_t>(rb);
    p[21] = static_cast<std::uint8_t>(db);
    p[22] = static_cast<std::uint8_t>(db);
    p[23] = static_cast<std::uint8_t>(n);
}

std::unique_ptr<LeafSizer> CdxPageCodec::leafSizer(std::uint32_t maxRecno) const {
    return std::make_unique<CdxLeafSizer>(*this, maxRecno);
}

}  // namespace xbase
