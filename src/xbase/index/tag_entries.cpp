#include "xbase/index/tag_entries.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

}  // namespace

SortedEntries tagEntries(RecordSource& source, const RecordKeyFn& keyOf, std::size_t keyLength,
                         bool unique, const ProgressFn& progress) {
    const std::uint32_t count = source.recordCount();
    // Keys longer than a sort item holds, in record order, end to end.
    const bool whole = keyLength <= 16;
    SortedEntries read(keyLength);
    if (!whole)
        read.reserve(count);
    std::vector<SortItem> items;
    items.reserve(count);
    std::uint32_t nextReport = 4096;
    for (std::uint32_t recno = 1; recno <= count;) {
        const std::uint32_t most = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, kRunBytes / std::max<std::size_t>(1, source.recordLength())));
        const RecordRun run = source.records(recno, std::min(most, count - recno + 1));
        for (std::uint32_t i = 0; i < run.count; ++i, ++recno) {
            const auto key = keyOf(recno, run.bytes.substr(i * run.recordLength, run.recordLength));
            if (!key)
                continue;
            items.push_back(itemOf(*key, static_cast<std::uint32_t>(read.size()), recno));
            if (!whole)
                read.push(*key, recno);
            else if (key->size() != keyLength)
                throw std::invalid_argument("index key of " + std::to_string(key->size()) +
                                            " bytes for a tag of " + std::to_string(keyLength));
        }
        if (progress && recno >= nextReport) {
            progress(static_cast<int>(std::uint64_t{recno - 1} * 100 / count));
            nextReport = recno + 4096;
        }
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
            for (int i = 0; i < 8; ++i) {
                head[i] = static_cast<char>(item.high >> (56 - 8 * i));
                head[8 + i] = static_cast<char>(item.low >> (56 - 8 * i));
            }
            key = std::string_view(head, keyLength);
        } else {
            key = read.key(item.index);
        }
        // UNIQUE: equal keys are in record order, so the first record of each value stays.
        if (unique && !entries.empty() && entries.key(entries.size() - 1) == key)
            continue;
        entries.push(key, item.recno);
    }
    if (progress)
        progress(100);
    return entries;
}

}  // namespace xbase
