// Randomized insert/erase sequences on one tree against a std::set model. After each batch the
// tree is checked, walked, probed, and read again through a fresh tree from the bytes on disk
// (which proves every leaf's first entry was re-encoded against the right separator).
// The fast tier runs with every ordinary test run; the *_Long tests are labelled "long".

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "xbase/index/nsx/nsx_tree.h"
#include "xbase/io/memory_file_system.h"

namespace xbase::nsx {
namespace {

// Pages from the end of the file, freed pages kept for reuse (what NsxFile does, minus the
// on-disk chain).
class TestAllocator : public PageAllocator {
  public:
    // Reuses the smallest freed page first, because a std::set begins at its smallest. Otherwise
    // it steps next_ by kPageSize, so the first fresh page is kPageSize and 0 is never handed out.
    PageId allocate() override {
        if (!free_.empty()) {
            const PageId p = *free_.begin();
            free_.erase(free_.begin());
            return p;
        }
        next_ += kPageSize;
        return next_;
    }
    // An ASSERT in a void function only returns from release(), but the fatal failure it records
    // stops the caller's ASSERT_NO_FATAL_FAILURE and fails the test.
    void release(PageId page) override {
        ASSERT_TRUE(free_.insert(page).second) << "page " << page << " freed twice";
    }
    std::size_t freeCount() const { return free_.size(); }
    // Counts every page ever taken from the end, freed or not. After three fresh allocations next_
    // is 3 * kPageSize and this gives 3.
    std::size_t pageCount() const { return static_cast<std::size_t>(next_ / kPageSize); }

  private:
    PageId next_ = 0;
    std::set<PageId> free_;
};

// keyLength is the width of every key, filled with pad past its random bytes. operations is the
// number of insert or erase steps, maxRecno the largest record number drawn, and seed makes each
// run repeatable.
struct Params {
    int keyLength;
    char pad;
    int operations;
    std::uint32_t maxRecno;
    unsigned seed;
};

// A plain function, so its address can be the set's comparator type. The model then orders entries
// exactly as entryLess does, which is the order a tree walk must give.
bool less(const KeyEntry& a, const KeyEntry& b) {
    return entryLess(a, b);
}
using Model = std::set<KeyEntry, decltype(&less)>;

// Keys, record numbers and the test's random choices all come from one generator through pick().
// The same Params therefore replay the same run, but one extra draw shifts everything after it.
class RandomKeys {
  public:
    RandomKeys(const Params& p) : p_(p), rng_(p.seed) {}

    // The first `used` bytes, 0 to keyLength, are written in runs, and the rest stay pad. For
    // example, with keyLength 10, used 4 and a run of 8 'A's, the inner loop stops at i = 4, --i
    // and ++i bring i back to 4, and the key is four 'A's and six pads.
    KeyEntry next() {
        std::string key(static_cast<std::size_t>(p_.keyLength), p_.pad);
        // Short shared prefixes, runs of one byte, 0xFF bytes and pad tails: every encoding
        // path of a leaf entry.
        const int used = pick(0, p_.keyLength);
        // Space and '\0' are in the alphabet, so random bytes can equal the pad of either tier.
        const char alphabet[] = {'A', 'B', 'C', '\xFF', ' ', '\0'};
        for (int i = 0; i < used; ++i) {
            const char c = alphabet[pick(0, 5)];
            // One pick in four starts a run of 1 to 8 equal bytes; the others write a single byte.
            const int run = pick(0, 3) == 0 ? pick(1, 8) : 1;
            for (int r = 0; r < run && i < used; ++r, ++i)
                key[static_cast<std::size_t>(i)] = c;
            --i;
        }
        return {key, static_cast<std::uint32_t>(pick(1, static_cast<int>(p_.maxRecno)))};
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    Params p_;
    std::mt19937 rng_;
};

// Checks the tree against the model in four ways: the size from verify(), the order of a forEach
// walk, the same walk through a second tree reading pages from the file, and 20 random probes. A
// probe must give lowerBound as the model's first entry at or above it, after as the first entry
// above it, before as the last entry below it, and atOrBefore as the last entry at or below it.
void checkTree(NsxTree& tree, File& file, const PageFormat& format, PageAllocator& alloc,
               const Model& model, RandomKeys& keys) {
    const auto shape = tree.verify();
    ASSERT_EQ(shape.entries, model.size());
    std::vector<KeyEntry> walked;
    tree.forEach([&](const KeyEntry& e) { walked.push_back(e); });
    ASSERT_TRUE(std::equal(walked.begin(), walked.end(), model.begin(), model.end()));

    // The second tree is built on tree.root() and reads the file with none of the first tree's
    // cached pages.
    NsxTree fresh(file, format, alloc, tree.root());
    std::vector<KeyEntry> reread;
    fresh.forEach([&](const KeyEntry& e) { reread.push_back(e); });
    ASSERT_TRUE(reread == walked) << "pages on disk differ from the cached tree";

    for (int i = 0; i < 20; ++i) {
        const KeyEntry probe = keys.next();
        const auto lb = model.lower_bound(probe);
        const auto ub = model.upper_bound(probe);
        const auto expect = [&](Model::const_iterator it) {
            return it == model.end() ? std::optional<KeyEntry>() : std::optional<KeyEntry>(*it);
        };
        EXPECT_EQ(fresh.lowerBound(probe), expect(lb));
        EXPECT_EQ(fresh.after(probe), expect(ub));
        EXPECT_EQ(fresh.before(probe),
                  lb == model.begin() ? std::nullopt : std::optional<KeyEntry>(*std::prev(lb)));
        EXPECT_EQ(fresh.atOrBefore(probe),
                  ub == model.begin() ? std::nullopt : std::optional<KeyEntry>(*std::prev(ub)));
    }
    EXPECT_EQ(fresh.first(),
              model.empty() ? std::nullopt : std::optional<KeyEntry>(*model.begin()));
    EXPECT_EQ(fresh.last(),
              model.empty() ? std::nullopt : std::optional<KeyEntry>(*model.rbegin()));
}

// batch is a twentieth of the operations, at least 1. With 3000 operations the model is checked at
// ops 150, 300 and so on up to 3000, then once more after the final drain.
void run(const Params& p) {
    SCOPED_TRACE("key length " + std::to_string(p.keyLength) + " seed " + std::to_string(p.seed));
    MemoryFileSystem fs;
    auto file = fs.create("t.nsx", OpenMode::Exclusive);
    TestAllocator alloc;
    const PageFormat format{"t.nsx", p.keyLength, p.pad, false};
    const PageId root = alloc.allocate();
    NsxTree::writeEmptyRoot(*file, format, root);
    NsxTree tree(*file, format, alloc, root);
    Model model(&less);
    RandomKeys keys(p);
    const int batch = std::max(1, p.operations / 20);
    for (int op = 1; op <= p.operations; ++op) {
        // Phases of growth and shrinking, so that trees get deep and then empty again.
        const bool growing = (op / (p.operations / 4 + 1)) % 2 == 0;
        if (!model.empty() && keys.pick(0, 99) < (growing ? 30 : 70)) {
            auto it = model.begin();
            // The victim is chosen uniformly by position. std::advance walks the set one node at a
            // time.
            std::advance(it, keys.pick(0, static_cast<int>(model.size()) - 1));
            const KeyEntry victim = *it;
            ASSERT_TRUE(tree.erase(victim));
            model.erase(victim);
            // Erasing an entry that is gone must report false and change nothing.
            ASSERT_FALSE(tree.erase(victim));
        } else {
            const KeyEntry e = keys.next();
            // An insert returns whether the entry was new. A repeated key with the same record
            // number must be refused, just as the set refuses it.
            ASSERT_EQ(tree.insert(e), model.insert(e).second);
        }
        // A few steps of a walk on the changed tree, which resumes from the leaf of its last
        // search when that leaf encloses the probe.
        if (!model.empty() && op % 3 == 0) {
            // Every third operation checks before() on a random present entry, then steps up to 12
            // entries forward with after(). lowerBound of a present entry must give that entry
            // itself.
            auto it = model.begin();
            std::advance(it, keys.pick(0, static_cast<int>(model.size()) - 1));
            ASSERT_EQ(tree.before(*it),
                      it == model.begin() ? std::nullopt : std::optional<KeyEntry>(*std::prev(it)));
            for (int step = 0; step < 12 && it != model.end(); ++step) {
                const KeyEntry at = *it++;
                ASSERT_EQ(tree.after(at),
                          it == model.end() ? std::nullopt : std::optional<KeyEntry>(*it));
                ASSERT_EQ(tree.lowerBound(at), std::optional<KeyEntry>(at));
            }
        }
        if (op % batch == 0) {
            // ASSERT_NO_FATAL_FAILURE ends run() as soon as checkTree records a fatal failure,
            // instead of going on with a broken tree.
            ASSERT_NO_FATAL_FAILURE(checkTree(tree, *file, format, alloc, model, keys));
        }
    }
    while (!model.empty()) {
        ASSERT_TRUE(tree.erase(*model.begin()));
        model.erase(model.begin());
    }
    ASSERT_NO_FATAL_FAILURE(checkTree(tree, *file, format, alloc, model, keys));
    // pageCount includes the root, which stays allocated while empty, so every other page must be
    // on the free set.
    EXPECT_EQ(alloc.freeCount() + 1, alloc.pageCount()) << "every page but the root comes back";
}

// Key lengths from 1 to 250 with both pads. A one-byte key has at most a handful of values, so
// those entries differ mostly by record number.
TEST(NsxTreeRandom, InsertEraseSequences) {
    for (const Params& p : {Params{1, ' ', 3000, 300, 1}, Params{10, ' ', 4000, 70000, 2},
                            Params{8, '\0', 4000, 100, 3}, Params{250, ' ', 800, 20, 4},
                            Params{40, ' ', 3000, 16777300, 5}})
        run(p);
}

TEST(NsxTreeRandom, InsertEraseSequences_Long) {
    // Four seeds times three parameter sets give twelve long runs.
    for (unsigned seed = 10; seed < 14; ++seed) {
        for (const Params& p :
             {Params{6, ' ', 40000, 100000, seed}, Params{120, '\0', 15000, 50, seed},
              Params{3, ' ', 40000, 1000, seed}})
            run(p);
    }
}

// A leaf's coded entries patched insert by insert must be byte for byte what coding the whole
// leaf gives, and an insert that would overflow the page must leave them untouched.
TEST(NsxLeafImage, InsertsMatchAFreshCodingOfTheLeaf) {
    // The operation counts are unused here, since only the key generator is needed. Each set is
    // coded once with no previous key and once with a previous key of keyLength 'A's.
    for (const Params& p : {Params{11, ' ', 0, 60000, 21}, Params{6, '\0', 0, 300, 22},
                            Params{40, ' ', 0, 16777300, 23}}) {
        SCOPED_TRACE("key length " + std::to_string(p.keyLength));
        const PageFormat format{"i.nsx", p.keyLength, p.pad, false};
        RandomKeys keys(p);
        for (const bool after : {false, true}) {
            NsxNode leaf;
            leaf.recnoWidth = recnoWidthFor(p.maxRecno);
            const std::optional<std::string> previous =
                after ? std::optional<std::string>(
                            std::string(static_cast<std::size_t>(p.keyLength), 'A'))
                      : std::nullopt;
            LeafImage image = makeLeafImage(format, leaf, previous);
            int refused = 0;
            // Stops after 400 keys or after the fifth refused insert, whichever comes first.
            for (int i = 0; i < 400 && refused < 5; ++i) {
                const KeyEntry e = keys.next();
                // The position keeps leaf.entries sorted by entryLess. lower_bound puts a repeated
                // entry ahead of its equal.
                const auto at = static_cast<std::size_t>(
                    std::lower_bound(leaf.entries.begin(), leaf.entries.end(), e, entryLess) -
                    leaf.entries.begin());
                const LeafImage before = image;
                if (!insertIntoImage(format, image, leaf.entries, at, e)) {
                    ++refused;
                    EXPECT_EQ(image.body, before.body);
                    EXPECT_EQ(image.starts, before.starts);
                    // A refusal must agree with coding the whole grown leaf. encodePage has to
                    // fail too, so no insert is refused that would fit.
                    NsxNode grown = leaf;
                    grown.entries.insert(grown.entries.begin() + static_cast<std::ptrdiff_t>(at),
                                         e);
                    EXPECT_FALSE(encodePage(format, grown, false, previous)) << "it would fit";
                    continue;
                }
                leaf.entries.insert(leaf.entries.begin() + static_cast<std::ptrdiff_t>(at), e);
                // An accepted insert must leave both the coded body and the entry start offsets
                // equal to a coding of the whole leaf.
                const LeafImage fresh = makeLeafImage(format, leaf, previous);
                ASSERT_EQ(image.body, fresh.body) << "after " << leaf.entries.size() << " keys";
                ASSERT_EQ(image.starts, fresh.starts);
            }
            // At least one refusal proves the overflow path ran for this setting.
            EXPECT_GT(refused, 0) << "the leaf never filled";
        }
    }
}

TEST(NsxTreeRandom, ATreeLargerThanItsCacheForgetsPagesBetweenOperations) {
    MemoryFileSystem fs;
    auto file = fs.create("c.nsx", OpenMode::Exclusive);
    TestAllocator alloc;
    const PageFormat format{"c.nsx", 250, ' ', false};
    const PageId root = alloc.allocate();
    NsxTree::writeEmptyRoot(*file, format, root);
    NsxTree tree(*file, format, alloc, root);
    // With 250-byte keys, 14000 inserts need more than 1500 pages. The tree then holds many more
    // pages than the limit, and the check below expects fewer than 1100 cached.
    tree.setCacheLimit(1024);
    RandomKeys keys({250, ' ', 0, 100000, 7});
    Model model(&less);
    for (int i = 0; i < 14000; ++i) {
        const KeyEntry e = keys.next();
        ASSERT_EQ(tree.insert(e), model.insert(e).second);
        // One erase for every three inserts, on a random present entry, so later inserts also
        // reach pages merged and read again.
        if (i % 3 == 2) {  // erase one now and then, merging pages read again
            auto it = model.begin();
            std::advance(it, keys.pick(0, static_cast<int>(model.size()) - 1));
            ASSERT_TRUE(tree.erase(*it));
            model.erase(it);
        }
    }
    ASSERT_GT(alloc.pageCount(), 1500u);
    EXPECT_LT(tree.cachedPages(), 1100u);
    ASSERT_NO_FATAL_FAILURE(checkTree(tree, *file, format, alloc, model, keys));
}

TEST(NsxTreeBuild, BulkBuildGivesTheSameOrderAsInserts) {
    // Four key lengths times six counts, 0 included, so an empty build and a single-entry build
    // are covered. The seed is the count, which gives each size its own entries.
    for (const int keyLength : {1, 6, 60, 250}) {
        for (const std::size_t count : {0, 1, 2, 50, 400, 5000}) {
            SCOPED_TRACE(std::to_string(keyLength) + "/" + std::to_string(count));
            MemoryFileSystem fs;
            auto file = fs.create("b.nsx", OpenMode::Exclusive);
            TestAllocator alloc;
            const PageFormat format{"b.nsx", keyLength, ' ', false};
            const PageId root = alloc.allocate();
            NsxTree::writeEmptyRoot(*file, format, root);
            NsxTree tree(*file, format, alloc, root);
            RandomKeys keys({keyLength, ' ', 0, 70000, static_cast<unsigned>(count)});
            Model model(&less);
            // Drawing until the set holds count entries skips repeated draws, so the build gets
            // exactly count distinct sorted entries.
            while (model.size() < count)
                model.insert(keys.next());
            // The second argument matches the maxRecno of the keys above.
            tree.build(SortedEntries(std::vector<KeyEntry>(model.begin(), model.end())), 70000);
            ASSERT_NO_FATAL_FAILURE(checkTree(tree, *file, format, alloc, model, keys));
            // Then keep updating the built tree.
            for (int i = 0; i < 300; ++i) {
                const KeyEntry e = keys.next();
                ASSERT_EQ(tree.insert(e), model.insert(e).second);
            }
            ASSERT_NO_FATAL_FAILURE(checkTree(tree, *file, format, alloc, model, keys));
        }
    }
}

}  // namespace
}  // namespace xbase::nsx
