#include "xbase/index/tag_entries.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace xbase {

namespace {

// Records asked of the source at once: runs of about this many bytes.
constexpr std::size_t kRunBytes = 256 * 1024;

// What the sort moves around for one entry: the first 16 key bytes as two big-endian numbers
// (comparing them compares those bytes as unsigned bytes; missing bytes count as zero), the
// entry's place among the keys read and its record. Keys of up to 16 bytes are whole in the
// item, so neither the sort nor the entries made after it go back to the keys read.
struct SortItem {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
    std::uint32_t recno;
};

std::uint64_t bigEndian(const unsigned char* bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | bytes[i];
    return v;
}

SortItem itemOf(std::string_view key, std::uint32_t index, std::uint32_t recno) {
    unsigned char head[16] = {};
    std::memcpy(head, key.data(), std::min<std::size_t>(sizeof head, key.size()));
    return SortItem{bigEndian(head), bigEndian(head + 8), index, recno};
}

// The sort item of a key of up to 12 bytes: its bytes and then the record number as one
// 128-bit big-endian number, so that one comparison of two numbers gives entry order.
struct ShortItem {
    std::uint64_t high;  // key bytes 0..7
    std::uint64_t low;   // key bytes 8..11, then the record number
    bool operator<(const ShortItem& o) const {
        return high != o.high ? high < o.high : low < o.low;
    }
};

ShortItem shortItemOf(std::string_view key, std::uint32_t recno) {
    unsigned char head[16] = {};
    std::memcpy(head, key.data(), std::min<std::size_t>(12, key.size()));
    return ShortItem{bigEndian(head), (bigEndian(head + 8) & ~std::uint64_t{0xFFFFFFFF}) | recno};
}

// Byte `b` (0..11) of the key in a short item.
unsigned keyByte(const ShortItem& item, std::size_t b) {
    return static_cast<unsigned>(b < 8 ? item.high >> (56 - 8 * b) : item.low >> (120 - 8 * b)) &
           0xFF;
}

void putBigEndian(std::uint64_t v, char* out) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(v >> (56 - 8 * i));
}

// Short items end to end in one buffer, which becomes the entries once they are sorted: an
// entry (SortedEntries::entryBytes) is never longer than an item, so turning items into entries
// in place never overwrites an item not yet read, and a large build needs no second buffer.
class ShortItems {
  public:
    static constexpr std::size_t kSize = sizeof(ShortItem);

    void reserve(std::size_t n) { bytes_.reserve(n * kSize); }
    void push(const ShortItem& item) {
        const auto* raw = reinterpret_cast<const char*>(&item);
        bytes_.insert(bytes_.end(), raw, raw + kSize);
    }
    std::size_t size() const { return bytes_.size() / kSize; }

    // Entry order. The items come in record order, so a stable sort on the key bytes alone is
    // enough: a radix sort, least significant byte first, over only the bytes in which some
    // keys differ (keys often share a prefix or hold digits only in part). Small sets take the
    // comparison sort.
    void sort(std::size_t keyLength) {
        const std::size_t n = size();
        if (n < 1024) {
            std::vector<ShortItem> items(n);
            for (std::size_t i = 0; i < n; ++i)
                items[i] = at(bytes_, i);
            std::sort(items.begin(), items.end());
            for (std::size_t i = 0; i < n; ++i)
                put(bytes_, i, items[i]);
            return;
        }
        const ShortItem first = at(bytes_, 0);
        ShortItem differs{0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const ShortItem item = at(bytes_, i);
            differs.high |= item.high ^ first.high;
            differs.low |= item.low ^ first.low;
        }
        std::vector<char> other(bytes_.size());
        for (std::size_t b = keyLength; b-- > 0;) {
            if (keyByte(differs, b) == 0)
                continue;
            std::size_t start[256] = {};
            for (std::size_t i = 0; i < n; ++i)
                ++start[keyByte(at(bytes_, i), b)];
            std::size_t place = 0;
            for (std::size_t& s : start)
                place += std::exchange(s, place);
            for (std::size_t i = 0; i < n; ++i) {
                const ShortItem item = at(bytes_, i);
                put(other, start[keyByte(item, b)]++, item);
            }
            bytes_.swap(other);
        }
    }

    // The sorted items as entries; with `unique` only the first record of each key.
    SortedEntries toEntries(std::size_t keyLength, bool unique) && {
        const std::size_t stride = SortedEntries::entryBytes(keyLength);
        char* out = bytes_.data();
        std::size_t count = 0;
        char head[16];
        for (std::size_t i = 0, n = size(); i < n; ++i) {
            const ShortItem item = at(bytes_, i);
            putBigEndian(item.high, head);
            putBigEndian(item.low, head + 8);
            // UNIQUE: equal keys are in record order, so the first record of each value stays.
            if (unique && count > 0 &&
                std::memcmp(out + (count - 1) * stride, head, keyLength) == 0)
                continue;
            const auto recno = static_cast<std::uint32_t>(item.low);
            std::memcpy(out + count * stride, head, keyLength);
            std::memcpy(out + count * stride + keyLength, &recno, sizeof recno);
            ++count;
        }
        return SortedEntries(keyLength, std::move(bytes_), count);
    }

  private:
    static ShortItem at(const std::vector<char>& bytes, std::size_t i) {
        ShortItem item;
        std::memcpy(&item, bytes.data() + i * kSize, kSize);
        return item;
    }
    static void put(std::vector<char>& bytes, std::size_t i, const ShortItem& item) {
        std::memcpy(bytes.data() + i * kSize, &item, kSize);
    }

    std::vector<char> bytes_;
};

}  // namespace

SortedEntries tagEntries(RecordSource& source, const RecordKeyFn& keyOf, std::size_t keyLength,
                         bool unique, const ProgressFn& progress) {
    const std::uint32_t count = source.recordCount();
    // Keys of up to 12 bytes sort with their record numbers as one number; up to 16 bytes they
    // are whole in a sort item; longer ones are also kept in record order, end to end.
    const bool shortKeys = keyLength <= 12;
    const bool whole = keyLength <= 16;
    ShortItems shortItems;
    std::vector<SortItem> items;
    SortedEntries read(keyLength);
    if (shortKeys)
        shortItems.reserve(count);
    else
        items.reserve(count);
    if (!whole)
        read.reserve(count);
    std::uint32_t nextReport = 4096;
    for (std::uint32_t recno = 1; recno <= count;) {
        const std::uint32_t most = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, kRunBytes / std::max<std::size_t>(1, source.recordLength())));
        const RecordRun run = source.records(recno, std::min(most, count - recno + 1));
        for (std::uint32_t i = 0; i < run.count; ++i, ++recno) {
            const auto key = keyOf(recno, run.bytes.substr(i * run.recordLength, run.recordLength));
            if (!key)
                continue;
            if (key->size() != keyLength)
                throw std::invalid_argument("index key of " + std::to_string(key->size()) +
                                            " bytes for a tag of " + std::to_string(keyLength));
            if (shortKeys) {
                shortItems.push(shortItemOf(*key, recno));
                continue;
            }
            items.push_back(itemOf(*key, static_cast<std::uint32_t>(read.size()), recno));
            if (!whole)
                read.push(*key, recno);
        }
        if (progress && recno >= nextReport) {
            progress(static_cast<int>(std::uint64_t{recno - 1} * 100 / count));
            nextReport = recno + 4096;
        }
    }
    if (shortKeys) {
        shortItems.sort(keyLength);
        if (progress)
            progress(100);
        return std::move(shortItems).toEntries(keyLength, unique);
    }
    // Entry order (entryLess): key bytes, then record number. Most pairs differ within the
    // first 16 bytes and never touch the keys read.
    std::sort(items.begin(), items.end(), [&read, whole](const SortItem& a, const SortItem& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        if (!whole) {
            const int c = read.key(a.index).compare(read.key(b.index));
            if (c != 0)
                return c < 0;
        }
        return a.recno < b.recno;
    });
    SortedEntries entries(keyLength);
    entries.reserve(items.size());
    char head[16];
    for (const SortItem& item : items) {
        std::string_view key;
        if (whole) {
            putBigEndian(item.high, head);
            putBigEndian(item.low, head + 8);
            key = std::string_view(head, keyLength);
        } else {
            key = read.key(item.index);
        }
        // UNIQUE: equal keys are in record order, so the first record of each value stays.
        if (!(unique && !entries.empty() && entries.key(entries.size() - 1) == key))
            entries.push(key, item.recno);
    }
    if (progress)
        progress(100);
    return entries;
}

}  // namespace xbase
