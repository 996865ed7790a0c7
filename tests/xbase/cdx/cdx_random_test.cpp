// Random sequences of appends, key changes and FOR-membership changes on tags with tens of
// thousands of keys. Between the writes, lookups and short walks on the first tag answer as a
// sorted model of its entries does (a tree remembers where its last lookup ended; splits and
// merges must not mislead it). After each sequence the verifier accepts the file (order,
// counts, every page used once), every tag holds exactly the entries its records call for, and
// a fresh bulk build holds the same entries.
//
// RandomSequences_Long runs thousands of shorter sequences; run it with the long tier.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

#include "memory_table.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using test::MemoryTable;

const IndexTagSpec kSpecs[] = {
    IndexTagSpec{"NAME", "NAME", "", false, false},
    IndexTagSpec{"AMOUNT", "AMOUNT", "", false, true},
    IndexTagSpec{"POSITIVE", "NAME", "AMOUNT>0", false, false},
};

std::vector<KeyEntry> entriesOf(CdxTag& tag) {
    std::vector<KeyEntry> out;
    tag.tree().forEach([&](const KeyEntry& e) { out.push_back(e); });
    return out;
}

std::string randomName(std::mt19937& rng, int alphabet) {
    std::string name;
    const int length = 1 + static_cast<int>(rng() % 10);
    for (int i = 0; i < length; ++i) {
        name += static_cast<char>('A' + rng() % static_cast<unsigned>(alphabet));
    }
    return name;
}

struct EntryLess {
    bool operator()(const KeyEntry& a, const KeyEntry& b) const { return entryLess(a, b); }
};
using Model = std::set<KeyEntry, EntryLess>;

std::optional<KeyEntry> entryAt(const Model& model, Model::const_iterator it) {
    return it == model.end() ? std::nullopt : std::optional<KeyEntry>(*it);
}

// Lookups around a random entry of `model`, and a walk of a few steps from it, on `tree`.
void checkLookups(BTree& tree, const Model& model, std::mt19937& rng, unsigned seed) {
    if (model.empty())
        return;
    auto it = std::next(model.begin(), static_cast<std::ptrdiff_t>(rng() % model.size()));
    const KeyEntry probe = *it;
    const KeyEntry between{probe.key, probe.recno + 1};  // usually no such entry
    ASSERT_EQ(tree.lowerBound(between), entryAt(model, model.lower_bound(between))) << seed;
    ASSERT_EQ(tree.before(probe),
              it == model.begin() ? std::nullopt : std::optional<KeyEntry>(*std::prev(it)))
        << seed;
    for (int step = 0; step < 40 && it != model.end(); ++step) {
        const KeyEntry at = *it;
        ++it;
        ASSERT_EQ(tree.after(at), entryAt(model, it)) << seed;
    }
}

// Runs `ops` random writes on a table of `rows` records and checks the index afterwards.
void runSequence(unsigned seed, int rows, int ops) {
    std::mt19937 rng(seed);
    const int alphabet = 2 + static_cast<int>(seed % 20);  // few letters: many equal keys
    MemoryTable table;
    for (int i = 0; i < rows; ++i) {
        table.rows.push_back(
            MemoryTable::record(randomName(rng, alphabet), static_cast<int>(rng() % 200) - 100));
    }
    MemoryFileSystem fs;
    const auto keys = MemoryTable::keys();
    IndexFileOptions options;
    options.writeBack = seed % 2 == 0;  // held-back pages must give the same file
    options.cachedPages = rows > 50000 ? 1024 : 0;
    auto cdx = CdxFile::create(fs.create("t.cdx", OpenMode::ReadWrite), *keys, options);
    for (const auto& spec : kSpecs) {
        cdx->createTag(spec, table);
    }
    Model model;
    for (const KeyEntry& e : cdx->tag(0).entriesFor(table, {}).toVector())
        model.insert(e);
    const auto modelEntry = [&](std::uint32_t recno, const std::string& record) {
        return KeyEntry{*cdx->tag(0).keyOf(recno, record), recno};
    };
    for (int op = 0; op < ops; ++op) {
        checkLookups(cdx->tag(0).tree(), model, rng, seed);
        if (::testing::Test::HasFatalFailure())
            return;
        const auto kind = rng() % 4;
        if (kind == 0 || table.rows.empty()) {
            table.rows.push_back(MemoryTable::record(randomName(rng, alphabet),
                                                     static_cast<int>(rng() % 200) - 100));
            cdx->recordWritten(table.recordCount(), {}, table.rows.back());
            model.insert(modelEntry(table.recordCount(), table.rows.back()));
            continue;
        }
        const auto recno = static_cast<std::uint32_t>(1 + rng() % table.rows.size());
        const std::string before = table.rows[recno - 1];
        std::string name = before.substr(1, 10);
        double amount = std::strtod(before.substr(11).c_str(), nullptr);
        if (kind == 1) {
            name = randomName(rng, alphabet);
        } else if (kind == 2) {
            amount = -amount;  // flips FOR membership
        } else {
            amount = static_cast<int>(rng() % 200) - 100;
        }
        table.rows[recno - 1] = MemoryTable::record(name, amount);
        cdx->recordWritten(recno, before, table.rows[recno - 1]);
        model.erase(modelEntry(recno, before));
        model.insert(modelEntry(recno, table.rows[recno - 1]));
    }

    cdx.reset();  // closing writes held-back pages
    cdx = CdxFile::open(fs.open("t.cdx", OpenMode::ReadWrite), *keys);
    const auto report = cdx->verify();
    EXPECT_EQ(report.unusedPages, 0u);
    MemoryFileSystem fresh;
    auto rebuilt = CdxFile::create(fresh.create("f.cdx", OpenMode::ReadWrite), *keys);
    for (std::size_t i = 0; i < std::size(kSpecs); ++i) {
        CdxTag& tag = cdx->tag(i);
        const auto want = tag.entriesFor(table, {}).toVector();
        ASSERT_EQ(report.tags[i].keys, want.size()) << tag.tagName() << " seed " << seed;
        ASSERT_EQ(entriesOf(tag), want) << tag.tagName() << " seed " << seed;
        ASSERT_EQ(entriesOf(rebuilt->createTag(kSpecs[i], table)), want);
    }
}

TEST(CdxRandom, SequencesOnLargeTagsKeepTheTreesRight) {
    for (const unsigned seed : {1u, 2u}) {
        runSequence(seed, 20000, 4000);
    }
    // Trees of more pages than a tree keeps decoded: pages are forgotten and read again
    // between operations (seed 4 with held-back pages, which must stay).
    for (const unsigned seed : {3u, 4u}) {
        runSequence(seed, 80000, 3000);
    }
}

TEST(CdxRandom, RandomSequences_Long) {
    for (unsigned seed = 100; seed < 2100; ++seed) {
        runSequence(seed, 500 + static_cast<int>(seed % 7) * 300, 1500);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace xbase
