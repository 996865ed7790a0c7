/*
 * Converts between the bytes of NSX tree pages and NsxNode values. Branch pages hold fixed slots,
 * each a child address, a record number and a full key. Leaf pages hold variable-length entries,
 * each compressed against the key before it: a count of shared leading bytes, trailing pad bytes
 * dropped, and run-length coding. LeafReader decodes a leaf in order because every entry needs the
 * key before it. encodeEntryAt is the one leaf encoder: leafEntryBytes uses it to size an entry,
 * makeLeafImage to code a whole leaf, and insertIntoImage to recode only two entries in place;
 * leafPage and encodePage then add the page headers.
 */
#include "xbase/index/nsx/nsx_page.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xbase/error.h"
#include "xbase/index/common_prefix.h"

namespace xbase::nsx {

namespace {

// Little-endian read of 1 to 4 bytes, most significant byte first into the shift: bytes 0x34 0x12
// with width 2 give 0x1234.
std::uint32_t getLe(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Little-endian write of the low `width` bytes of `v`; the higher bytes are dropped, so a width of
// 2 stores 0x12345 as 0x45 0x23.
void setLe(std::uint8_t* p, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads one leaf page sequentially, keeping the key before the current entry.
class LeafReader {
  public:
    LeafReader(const PageFormat& f, PageId page, const std::vector<std::uint8_t>& b)
        : f_(f), page_(page), b_(b) {}

    // Leaf layout: byte 1 is the record-number width, bytes 2-3 the entry count and bytes 4-5 the
    // end of the used bytes; entries start at kLeafHeader. `previous` is the key the first entry
    // is compressed against.
    NsxNode read(const std::optional<std::string>& previous) {
        NsxNode node;
        node.leaf = true;
        node.recnoWidth = b_[1];
        const std::size_t count = getLe(&b_[2], 2);
        end_ = getLe(&b_[4], 2);
        if (node.recnoWidth < 1 || node.recnoWidth > 4)
            fail(1, "leaf record number width is not 1..4");
        // Every later bounds check goes against end_, so an end outside the page must be refused
        // before any entry is read.
        if (end_ < kLeafHeader || end_ > kPageSize)
            fail(4, "leaf free offset outside the page");
        // Each decoded key becomes the base for the next entry, which is why entries can only be
        // read from the first one on.
        std::optional<std::string> prev = previous;
        std::size_t pos = kLeafHeader;
        for (std::size_t i = 0; i < count; ++i) {
            KeyEntry e = entry(pos, node.recnoWidth, prev);
            prev = e.key;
            node.entries.push_back(std::move(e));
        }
        return node;
    }

  private:
    // An entry is the record number, a size byte counting the whole entry, a duplicate count, then
    // the key bytes that are not shared; `pos` is moved past the entry.
    KeyEntry entry(std::size_t& pos, int width, const std::optional<std::string>& prev) {
        const std::size_t L = static_cast<std::size_t>(f_.keyLength);
        need(pos, static_cast<std::size_t>(width) + 1);
        KeyEntry e;
        e.recno = getLe(&b_[pos], width);
        // A size byte of 0 stands for 256, the one entry size a byte cannot hold; the encoder
        // writes it by keeping only the low byte.
        const std::size_t size = b_[pos + width] == 0 ? 256 : b_[pos + width];
        // An entry of just the record number and the size byte repeats the previous key whole.
        if (size == static_cast<std::size_t>(width) + 1) {
            if (!prev)
                fail(pos, "leaf entry repeats a key but no key comes before it");
            e.key = *prev;
            pos += size;
            return e;
        }
        if (size < static_cast<std::size_t>(width) + 2)
            fail(pos, "leaf entry size too small");
        need(pos, size);
        const std::size_t dup = b_[pos + width + 1];
        // Key bytes after the size and duplicate bytes. For width 2, size 9 and dup 3 this is m =
        // 9 - 2 - 2 = 5, so 3 + 5 = 8 key bytes are accounted for.
        const std::size_t m = size - width - 2;
        const std::size_t data = pos + width + 2;
        if (dup > L || dup + m > L)
            fail(pos, "leaf entry longer than the key");
        if (dup > 0 && (!prev || prev->size() < dup))
            fail(pos, "leaf entry shares bytes with a key that does not exist");
        // The first `dup` bytes come from the previous key; the checks above ensure that key
        // exists and is long enough.
        e.key = prev ? prev->substr(0, dup) : std::string();
        // When the shared and stored bytes together make a full key, the bytes were stored raw.
        // Any shorter total means run-coded bytes followed by dropped pad.
        if (dup + m == L) {
            e.key.append(reinterpret_cast<const char*>(&b_[data]), m);
        } else {
            decodeRuns(data, data + m, L, e.key);
            // Restores the trailing pad bytes the encoder dropped, up to the key length.
            e.key.resize(L, f_.pad);
        }
        pos += size;
        return e;
    }

    // Run codes: a byte other than 0xFF stands for itself, 0xFF 0x01 stands for one 0xFF byte, and
    // 0xFF n b stands for n copies of b. FF 05 41, for example, gives "AAAAA".
    void decodeRuns(std::size_t from, std::size_t to, std::size_t L, std::string& key) {
        for (std::size_t i = from; i < to;) {
            if (b_[i] != 0xFF) {
                key.push_back(static_cast<char>(b_[i++]));
            } else if (i + 1 < to && b_[i + 1] == 0x01) {
                key.push_back('\xFF');
                i += 2;
            } else if (i + 2 < to) {
                key.append(b_[i + 1], static_cast<char>(b_[i + 2]));
                i += 3;
            } else {
                fail(i, "leaf entry ends inside a run");
            }
            if (key.size() > L)
                fail(i, "leaf entry decodes longer than the key");
        }
    }

    // Reads past the used end count as corruption, even when they stay inside the page buffer.
    void need(std::size_t pos, std::size_t n) const {
        if (pos + n > end_)
            fail(pos, "leaf entry runs past the used part of the page");
    }
    [[noreturn]] void fail(std::size_t at, const std::string& what) const {
        throw CorruptionError(f_.path, page_ + at, what);
    }

    const PageFormat& f_;
    PageId page_;
    const std::vector<std::uint8_t>& b_;
    std::size_t end_ = 0;
};

// In the large-file variant a stored 3 means page 3, byte offset 3072; otherwise the stored value
// already is the offset.
PageId toOffset(const PageFormat& f, std::uint32_t stored) {
    return f.pageNumbers ? static_cast<PageId>(stored) * kPageSize : stored;
}

std::uint32_t toStored(const PageFormat& f, PageId page) {
    return static_cast<std::uint32_t>(f.pageNumbers ? page / kPageSize : page);
}

// Branch layout: the lower child at byte 4, then count slots from kBranchHeader of L + 8 bytes
// each, holding the child (4 bytes), the record number (4 bytes) and the full key.
NsxNode decodeBranch(const PageFormat& f, PageId page, const std::vector<std::uint8_t>& b) {
    const std::size_t L = static_cast<std::size_t>(f.keyLength);
    NsxNode node;
    node.leaf = false;
    const std::size_t count = getLe(&b[2], 2);
    if (count > branchCapacity(f.keyLength))
        throw CorruptionError(f.path, page + 2, "branch page holds more keys than fit");
    // A child at offset 0 (page 0 is the tag directory) or off a page boundary cannot be a tree
    // page.
    const auto child = [&](std::size_t at) {
        const PageId p = toOffset(f, getLe(&b[at], 4));
        if (p == 0 || p % kPageSize != 0)
            throw CorruptionError(f.path, page + at, "branch page points to no page");
        return p;
    };
    node.children.push_back(child(4));
    for (std::size_t i = 0; i < count; ++i) {
        // Slot i holds children[i + 1], the page of keys after entry i.
        const std::size_t at = kBranchHeader + i * (L + 8);
        node.children.push_back(child(at));
        node.entries.push_back(
            {std::string(reinterpret_cast<const char*>(&b[at + 8]), L), getLe(&b[at + 4], 4)});
    }
    return node;
}

// Run-length codes `c` at `out` (room for 2 * c.size() bytes, the most it can take); returns
// the bytes written.
std::size_t encodeRunsAt(std::string_view c, std::uint8_t* out) {
    std::uint8_t* p = out;
    for (std::size_t i = 0; i < c.size();) {
        const char b = c[i];
        std::size_t run = 1;
        // Runs stop at 255 so that the count fits one byte; longer runs start a new code.
        while (i + run < c.size() && c[i + run] == b && run < 255)
            ++run;
        // Any 0xFF byte must be escaped, because a bare 0xFF starts a code. Two or more become FF
        // n FF, and a single one becomes FF 01. Other bytes are run-coded only from 4 copies on,
        // where the 3-byte code is shorter.
        if (b == '\xFF' && run >= 2) {
            *p++ = 0xFF;
            *p++ = static_cast<std::uint8_t>(run);
            *p++ = 0xFF;
            i += run;
        } else if (b == '\xFF') {
            *p++ = 0xFF;
            *p++ = 0x01;
            ++i;
        } else if (run >= 4) {
            *p++ = 0xFF;
            *p++ = static_cast<std::uint8_t>(run);
            *p++ = static_cast<std::uint8_t>(b);
            i += run;
        } else {
            *p++ = static_cast<std::uint8_t>(b);
            ++i;
        }
    }
    // A lone 0xFF doubles in size, which is the worst case and sets the 2 * size bound.
    return static_cast<std::size_t>(p - out);
}

// The most bytes one leaf entry can take: record number, two size bytes, and a key whose
// run coding doubles it.
std::size_t maxEntryBytes(const PageFormat& f) {
    // 4 record-number bytes, the size and duplicate bytes, and up to 2 * L bytes of run-coded key.
    return 6 + 2 * static_cast<std::size_t>(f.keyLength);
}

// Codes one leaf entry at `out` (room for maxEntryBytes()); returns the bytes written. `prev`
// is the key before this entry, nullptr when there is none.
std::size_t encodeEntryAt(const PageFormat& f, const KeyEntry& e, const std::string* prev,
                          int width, std::uint8_t* out) {
    const std::size_t L = static_cast<std::size_t>(f.keyLength);
    // The caller picks a width large enough for every record number of the leaf.
    setLe(out, e.recno, width);
    std::uint8_t* p = out + width;
    std::size_t dup = 0;
    if (prev) {
        // Shared prefix with the previous key, capped at the key length and both sizes.
        dup = commonPrefix(prev->data(), e.key.data(), std::min({L, prev->size(), e.key.size()}));
        // A key equal to the previous one is coded as the record number and the size byte alone,
        // which the reader treats as a repeat.
        if (dup == L) {
            *p++ = static_cast<std::uint8_t>(width + 1);
            return static_cast<std::size_t>(p - out);
        }
    }
    // Only the unshared part is coded, and its trailing pad bytes are left out below.
    const std::string_view rest = std::string_view(e.key).substr(dup, L - dup);
    const std::size_t kept = rest.find_last_not_of(f.pad);
    std::uint8_t* const sizeAt = p;
    *p++ = static_cast<std::uint8_t>(width + 2);
    *p++ = static_cast<std::uint8_t>(dup);
    // An all-pad remainder needs no key bytes; the reader pads the key back to full length.
    if (kept == std::string_view::npos)
        return static_cast<std::size_t>(p - out);
    std::size_t m = encodeRunsAt(rest.substr(0, kept + 1), p);
    // Raw storage is only taken when it also makes dup + m equal L, which is how the reader tells
    // raw bytes from coded ones.
    if (m >= rest.size()) {
        // Coding saves nothing: the rest goes in raw, trailing pad bytes included.
        std::memcpy(p, rest.data(), rest.size());
        m = rest.size();
    }
    *sizeAt = static_cast<std::uint8_t>((static_cast<std::size_t>(width) + 2 + m) & 0xFF);
    return static_cast<std::size_t>(p - out) + m;
}

}  // namespace

// Two bytes is the narrowest width ever chosen: 70000 needs 3 bytes and 20000000 needs 4.
int recnoWidthFor(std::uint32_t recno) {
    return recno < 0x10000u ? 2 : recno < 0x1000000u ? 3 : 4;
}

NsxNode decodePage(const PageFormat& format, PageId page, const std::vector<std::uint8_t>& bytes,
                   const std::optional<std::string>& previous) {
    // Type byte: bit 1 marks a leaf and bit 0 the root, so only 0 to 3 are tree pages. The
    // free-page mark is checked first to give its own message.
    const std::uint8_t type = bytes[0];
    if (type == kFreePageMark)
        throw CorruptionError(format.path, page, "tree points to a free page");
    if (type > 3)
        throw CorruptionError(format.path, page, "page type is not branch or leaf");
    if ((type & kLeafFlag) == 0)
        return decodeBranch(format, page, bytes);
    return LeafReader(format, page, bytes).read(previous);
}

int leafEntryBytes(const PageFormat& format, const KeyEntry& entry, const std::string* previous,
                   int recnoWidth) {
    // A per-thread buffer that is reused between calls, sized for the longest entry.
    thread_local std::vector<std::uint8_t> scratch;
    scratch.resize(maxEntryBytes(format));
    return static_cast<int>(encodeEntryAt(format, entry, previous, recnoWidth, scratch.data()));
}

LeafImage makeLeafImage(const PageFormat& format, const NsxNode& leaf,
                        const std::optional<std::string>& previous) {
    LeafImage image;
    image.after = previous;
    image.width = leaf.recnoWidth;
    const std::size_t most = maxEntryBytes(format);
    // Starts at one page (or one entry if larger) and doubles whenever the next entry could run
    // past the end. The body may end up longer than a page; callers check whether it fits.
    image.body.resize(std::max(kPageSize, most));
    image.starts.reserve(leaf.entries.size());
    std::size_t used = 0;
    const std::string* prev = previous ? &*previous : nullptr;
    for (const auto& e : leaf.entries) {
        image.starts.push_back(static_cast<std::uint32_t>(used));
        if (image.body.size() < used + most)
            image.body.resize(2 * (used + most));
        used += encodeEntryAt(format, e, prev, image.width, image.body.data() + used);
        prev = &e.key;
    }
    image.body.resize(used);
    return image;
}

bool insertIntoImage(const PageFormat& format, LeafImage& image,
                     const std::vector<KeyEntry>& entries, std::size_t at, const KeyEntry& entry) {
    thread_local std::vector<std::uint8_t> coded;
    coded.resize(2 * maxEntryBytes(format));
    // The new entry is coded after its left neighbour. At position 0 that neighbour is the key the
    // whole leaf is coded after.
    const std::string* before =
        at > 0 ? &entries[at - 1].key : (image.after ? &*image.after : nullptr);
    const std::size_t n = entries.size();
    // The new entry, then the one it pushes along, which is now coded after the new key.
    const std::size_t first = encodeEntryAt(format, entry, before, image.width, coded.data());
    std::size_t added = first;
    if (at < n)
        added += encodeEntryAt(format, entries[at], &entry.key, image.width, coded.data() + added);
    // [from, to) is the old coding of the entry the new one displaces, or an empty range at the
    // end when appending. The new entry and the recoded displaced entry replace it.
    const std::size_t from = at < n ? image.starts[at] : image.body.size();
    const std::size_t to = at + 1 < n ? image.starts[at + 1] : image.body.size();
    const std::size_t size = image.body.size() - (to - from) + added;
    // The fit check comes before any change, so on false the image is as it was.
    if (kLeafHeader + size > kPageSize)
        return false;
    // Example: with starts [0, 10, 18], at = 1, an old entry of 8 bytes and added = 7 + 5 = 12,
    // the shift is +4. The starts become [0, 10, 17, 22].
    const auto shift = static_cast<std::ptrdiff_t>(added) - static_cast<std::ptrdiff_t>(to - from);
    if (shift > 0)
        image.body.insert(image.body.begin() + static_cast<std::ptrdiff_t>(to),
                          static_cast<std::size_t>(shift), 0);
    else if (shift < 0)
        image.body.erase(image.body.begin() + static_cast<std::ptrdiff_t>(to) + shift,
                         image.body.begin() + static_cast<std::ptrdiff_t>(to));
    std::memcpy(image.body.data() + from, coded.data(), added);
    image.starts.insert(image.starts.begin() + static_cast<std::ptrdiff_t>(at),
                        static_cast<std::uint32_t>(from));
    if (at < n) {
        // The displaced entry now starts just after the new entry's coding, and every later entry
        // moves by the shift.
        image.starts[at + 1] = static_cast<std::uint32_t>(from + first);
        for (std::size_t i = at + 2; i < image.starts.size(); ++i)
            image.starts[i] =
                static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(image.starts[i]) + shift);
    }
    return true;
}

std::vector<std::uint8_t> leafPage(const LeafImage& image, bool isRoot) {
    std::vector<std::uint8_t> page(kPageSize, 0);
    page[0] = kLeafFlag | (isRoot ? kRootFlag : 0);
    page[1] = static_cast<std::uint8_t>(image.width);
    setLe(&page[2], static_cast<std::uint32_t>(image.starts.size()), 2);
    // Bytes 4-5 hold the end of the used bytes, counted from the start of the page.
    setLe(&page[4], static_cast<std::uint32_t>(kLeafHeader + image.body.size()), 2);
    std::copy(image.body.begin(), image.body.end(), page.begin() + kLeafHeader);
    return page;
}

std::optional<std::vector<std::uint8_t>> encodePage(const PageFormat& format, const NsxNode& node,
                                                    bool isRoot,
                                                    const std::optional<std::string>& previous) {
    if (node.leaf) {
        const LeafImage image = makeLeafImage(format, node, previous);
        if (kLeafHeader + image.body.size() > kPageSize)
            return std::nullopt;
        return leafPage(image, isRoot);
    }
    std::vector<std::uint8_t> page(kPageSize, 0);
    const std::uint8_t rootBit = isRoot ? kRootFlag : 0;
    // Branch keys are not compressed, so a branch fits exactly when its slot count is within
    // capacity; `previous` is used only for leaves.
    if (node.entries.size() > branchCapacity(format.keyLength))
        return std::nullopt;
    const std::size_t L = static_cast<std::size_t>(format.keyLength);
    page[0] = kBranchType | rootBit;
    // Byte 1 of a branch is always 4, the width of its record numbers.
    page[1] = 4;
    setLe(&page[2], static_cast<std::uint32_t>(node.entries.size()), 2);
    setLe(&page[4], toStored(format, node.children.at(0)), 4);
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        std::uint8_t* at = &page[kBranchHeader + i * (L + 8)];
        setLe(at, toStored(format, node.children.at(i + 1)), 4);
        setLe(at + 4, node.entries[i].recno, 4);
        std::copy(node.entries[i].key.begin(), node.entries[i].key.end(), at + 8);
    }
    return page;
}

}  // namespace xbase::nsx
