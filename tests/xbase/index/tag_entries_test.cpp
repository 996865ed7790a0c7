// The entries a tag build sorts: for every key length (the short keys that sort with their
// record numbers as one number, keys whole in a sort item, longer ones) and for sets large
// enough to take the radix sort, the result must be exactly the entries in entryLess order,
// FOR exclusions left out, UNIQUE keeping the first record of each key.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "xbase/index/page_codec.h"
#include "xbase/index/tag_entries.h"

namespace xbase {
namespace {

// Records that are their own keys, handed out in runs of up to 100 records.
class KeyRecords : public RecordSource {
  public:
    explicit KeyRecords(std::vector<std::string> keys) : keys_(std::move(keys)) {}
    std::uint32_t recordCount() override { return static_cast<std::uint32_t>(keys_.size()); }
    std::string_view record(std::uint32_t recno) override { return keys_[recno - 1]; }
    RecordRun records(std::uint32_t first, std::uint32_t most) override {
        run_.clear();
        std::uint32_t n = 0;
        for (; n < std::min<std::uint32_t>(most, 100) && first + n <= recordCount(); ++n)
            run_ += keys_[first + n - 1];
        return RecordRun{run_, keys_.front().size(), n};
    }
    std::size_t recordLength() override { return keys_.front().size(); }

  private:
    std::vector<std::string> keys_;
    std::string run_;
};

// Keys of `length` bytes drawn from few values, so that equal keys are common; the bytes of
// some positions never change and others take any value, the top bit included.
std::vector<std::string> randomKeys(std::size_t length, std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key(length, 'K');
        for (std::size_t b = 1; b < length; b += 2)
            key[b] = static_cast<char>(b == 1 ? rng() % 256 : '0' + rng() % 3);
        keys.push_back(std::move(key));
    }
    return keys;
}

TEST(TagEntries, SortsEveryKeyLengthIntoEntryOrder) {
    struct Case {
        std::size_t length;
        std::size_t count;
    };
    for (const Case c : {Case{1, 50}, Case{8, 5000}, Case{11, 3000}, Case{12, 40000}, Case{12, 700},
                         Case{13, 3000}, Case{16, 2000}, Case{40, 3000}}) {
        for (const bool unique : {false, true}) {
            SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.count) +
                         (unique ? " unique" : ""));
            const auto keys = randomKeys(c.length, c.count, static_cast<unsigned>(c.count));
            KeyRecords source(keys);
            // Every seventh record is left out, as a FOR condition would.
            const auto keyOf = [](std::uint32_t recno,
                                  std::string_view record) -> std::optional<std::string> {
                if (recno % 7 == 0)
                    return std::nullopt;
                return std::string(record);
            };
            std::vector<KeyEntry> want;
            for (std::uint32_t recno = 1; recno <= keys.size(); ++recno) {
                if (recno % 7 != 0)
                    want.push_back(KeyEntry{keys[recno - 1], recno});
            }
            std::sort(want.begin(), want.end(), entryLess);
            if (unique) {
                want.erase(std::unique(
                               want.begin(), want.end(),
                               [](const KeyEntry& a, const KeyEntry& b) { return a.key == b.key; }),
                           want.end());
            }
            int lastPercent = -1;
            const auto got = tagEntries(source, keyOf, c.length, unique, [&](int p) {
                EXPECT_GE(p, lastPercent);
                lastPercent = p;
            });
            EXPECT_EQ(lastPercent, 100);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(got.toVector(), want);
        }
    }
}

TEST(TagEntries, KeyOfAnotherLengthIsRefused) {
    KeyRecords source({"AAAA", "BBBB"});
    const auto keyOf = [](std::uint32_t recno, std::string_view record) {
        return std::optional<std::string>(recno == 2 ? std::string(record) + "X"
                                                     : std::string(record));
    };
    for (const std::size_t length : {4u, 20u}) {
        EXPECT_THROW(tagEntries(source, keyOf, length, false, {}), std::invalid_argument);
    }
}

}  // namespace
}  // namespace xbase
