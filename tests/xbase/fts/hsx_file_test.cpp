// Full-text files: the reference files' searches, rebuilding them byte for byte, updates that
// must be found exactly as the reference engine finds them, result codes and damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hsx_fixture.h"
#include "xbase/error.h"
#include "xbase/fts/fts_routines.h"
#include "xbase/fts/hsx_file.h"
#include "xbase/fts/result_codes.h"
#include "xbase/io/fault_file_system.h"
#include "xbase/io/memory_file_system.h"

namespace xbase::fts {
namespace {

using test::HsxFixture;

// Turns the fixture's raw bytes into a std::string, because MemoryFileSystem contents are set and
// compared as strings.
std::string asString(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Sets only the open mode. Mode 2 is the open whose writes throw in ReadOnlyOpenRefusesWrites, and
// mode 0 is the shared open that these tests write through.
HsxOpenOptions withMode(int mode) {
    HsxOpenOptions o;
    o.mode = mode;
    return o;
}

// Each test gets a fresh MemoryFileSystem that holds the reference file under its own name, so
// updates never reach the data on disk.
class HsxFileTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        f_ = test::loadHsxFixture(GetParam());
        fs_.setContents(GetParam(), asString(f_.fileBytes));
    }
    // Maps a 1-based entry number to its fixture text for verify. A number outside 1..size has no
    // text and gives nullopt; with 300 entries, that is n=0 and n=301.
    std::function<std::optional<std::string>(std::uint32_t)> textOf() const {
        return [this](std::uint32_t n) -> std::optional<std::string> {
            if (n >= 1 && n <= f_.entries.size())
                return f_.entries[n - 1].text;
            return std::nullopt;
        };
    }
    // Whether the reference engine returned entry n for search s (deleted entries included).
    bool refHit(const test::FixtureSearch& s, std::uint32_t n) const {
        // binary_search is only correct while the manifest lists each search's candidates in
        // ascending order.
        return std::binary_search(s.candidates.begin(), s.candidates.end(), n);
    }

    HsxFixture f_;
    MemoryFileSystem fs_;
};

TEST_P(HsxFileTest, HeaderAndReferenceSearches) {
    // A read-only open is enough here, because this test only reads the header and searches.
    auto file = HsxFile::open(fs_, GetParam(), withMode(2));
    EXPECT_EQ(file->header().entrySize, f_.header.at("entry_size").get<std::uint32_t>());
    // The manifest stores flags as the integers 0 and 1, so they are compared with 1 to get a
    // bool.
    EXPECT_EQ(file->header().ignoreCase, f_.header.at("ignore_case").get<int>() == 1);
    EXPECT_EQ(file->header().filterType, f_.header.at("filter_type").get<int>());
    EXPECT_EQ(file->header().hashLetters, f_.header.at("hash_letters").get<int>() == 1);
    EXPECT_EQ(file->count(), 300u);
    for (const auto& s : f_.searches) {
        SCOPED_TRACE(s.query);
        // The second argument decides whether deleted entries are kept. With true the result must
        // equal candidates, and with false it must equal candidatesNotDeleted.
        const auto all = file->search(s.query, true);
        EXPECT_EQ(all, s.candidates);
        EXPECT_EQ(file->search(s.query, false), s.candidatesNotDeleted);
        // verify narrows the signature candidates to the entries whose text, from textOf, really
        // holds the query.
        EXPECT_EQ(file->verify(all, s.query, textOf()), s.verified);
    }
}

TEST_P(HsxFileTest, SameHistoryWritesTheSameBytes) {
    // Entries 1..290 in bulk, 291..300 one by one, 12 replaced, deleted ones marked: the
    // reference file's history. Which 12 were replaced does not change the final bytes.
    const std::set<std::uint32_t> replaced = {3,   20,  41,  77,  100, 150,
                                              151, 199, 250, 290, 295, 300};
    HsxCreateOptions options;
    options.bufferKb = f_.create.at("buffer_kb").get<int>();
    options.keySize = f_.create.at("key_size").get<int>();
    options.ignoreCase = f_.create.at("ignore_case").get<bool>();
    options.filterSet = f_.create.at("filter_set").get<int>();
    {
        auto file = HsxFile::create(fs_, "rebuilt.hsx", options);
        for (const auto& e : f_.entries)
            ASSERT_EQ(file->add(replaced.count(e.number) ? "OLD TEXT" : e.text), e.number);
        for (std::uint32_t n : replaced)
            ASSERT_EQ(file->replace(n, f_.entries[n - 1].text), kSuccess);
        for (const auto& e : f_.entries) {
            // Deletes come after the replacements because replace clears the deleted mark, as
            // ResultCodes checks. Deleting first would lose the mark of any replaced entry that is
            // also deleted.
            if (e.deleted) {
                ASSERT_EQ(file->remove(e.number), kSuccess);
            }
        }
        // The file is closed, and its handle dropped at the brace, before its bytes are compared
        // with the reference file.
        file->close();
    }
    EXPECT_EQ(fs_.contents("rebuilt.hsx"), asString(f_.fileBytes));
}

TEST_P(HsxFileTest, UpdatesAreFoundAsTheReferenceFindsThem) {
    auto file = HsxFile::open(fs_, GetParam(), withMode(0));
    // entry 1 takes the text of entry 2; a new entry gets the text of entry 54; entry 4 is
    // deleted; deleted entry 11 is replaced with its own text, which clears its mark.
    ASSERT_EQ(file->replace(1, f_.entries[1].text), kSuccess);
    // The reference file holds 300 entries, so the next number is 301.
    ASSERT_EQ(file->add(f_.entries[53].text), 301u);
    ASSERT_EQ(file->remove(4), kSuccess);
    // The last step depends on entry 11 being deleted in every reference file. This assert stops
    // the test if a fixture breaks that.
    ASSERT_TRUE(f_.entries[10].deleted);
    ASSERT_EQ(file->replace(11, f_.entries[10].text), kSuccess);

    // Gives the fixture entry whose text entry n now holds: 1 maps to 2, 301 to 54, and any other
    // n to itself. An entry's expected hits are the reference hits of its source.
    const auto sourceOf = [](std::uint32_t n) -> std::uint32_t {
        return n == 1 ? 2 : n == 301 ? 54 : n;
    };
    for (const auto& s : f_.searches) {
        SCOPED_TRACE(s.query);
        std::vector<std::uint32_t> all, live;
        for (std::uint32_t n = 1; n <= 301; ++n) {
            if (!refHit(s, sourceOf(n)))
                continue;
            all.push_back(n);
            // Entry 4 is now deleted, entry 11 is live again after its replace, and 301 is new and
            // live. Every other entry keeps its fixture mark. The n <= 300 test keeps f_.entries[n
            // - 1] in range when n is 301.
            const bool deleted = n == 4 || (n != 11 && n <= 300 && f_.entries[n - 1].deleted);
            if (!deleted)
                live.push_back(n);
        }
        // The expected lists are built by walking n upward, so search must return numbers in
        // ascending order.
        EXPECT_EQ(file->search(s.query, true), all);
        EXPECT_EQ(file->search(s.query, false), live);
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, HsxFileTest, ::testing::ValuesIn(test::hsxFixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             // Each test instance is named by the part before the first dot, so
                             // "popaindx.hsx" runs as "popaindx".
                             return p.param.substr(0, p.param.find('.'));
                         });

// Each test starts from t.hsx holding 1 ALPHA, 2 BETA and 3 GAMMA, built fresh in memory.
class HsxSmallFile : public ::testing::Test {
  protected:
    void SetUp() override {
        HsxCreateOptions options;
        options.keySize = 1;  // 16-byte entries: the size the reference files do not cover
        auto file = HsxFile::create(fs_, "t.hsx", options);
        for (const char* text : {"ALPHA", "BETA", "GAMMA"})
            file->add(text);
        file->close();
    }
    std::unique_ptr<HsxFile> openShared() { return HsxFile::open(fs_, "t.hsx", withMode(0)); }

    MemoryFileSystem fs_;
};

TEST_F(HsxSmallFile, ResultCodes) {
    auto file = openShared();
    // Only BETA holds "ETA", so the search finds entry 2 alone.
    EXPECT_EQ(file->search("ETA", true), (std::vector<std::uint32_t>{2}));
    struct Step {
        const char* what;
        std::function<int()> op;
        int expected;
    };
    // The steps share one open file and run in order. The delete, undelete and isDeleted results
    // depend on the steps before them.
    const std::vector<Step> steps = {
        {"replace 0", [&] { return file->replace(0, "X"); }, kOutOfRange},
        {"replace past the end", [&] { return file->replace(4, "X"); }, kOutOfRange},
        {"delete past the end", [&] { return file->remove(4); }, kOutOfRange},
        {"undelete a live entry", [&] { return file->undelete(2); }, kNotDeleted},
        {"delete", [&] { return file->remove(2); }, kSuccess},
        {"is deleted", [&] { return file->isDeleted(2); }, 1},
        {"delete again", [&] { return file->remove(2); }, kAlreadyDeleted},
        {"undelete", [&] { return file->undelete(2); }, kSuccess},
        {"is deleted after undelete", [&] { return file->isDeleted(2); }, 0},
        {"is deleted out of range", [&] { return file->isDeleted(9); }, kOutOfRange},
        {"replace clears the mark",
         [&] {
             // -100 is a sentinel that tells a failed remove or replace apart from the mark check.
             // An expected 0 means replace left entry 3 live.
             return file->remove(3) == kSuccess && file->replace(3, "GAMMA") == kSuccess
                        ? file->isDeleted(3)
                        : -100;
         },
         0},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.op(), s.expected) << s.what;
    // After the undelete, entry 2 is found again when deleted entries are left out.
    EXPECT_EQ(file->search("ETA", false), (std::vector<std::uint32_t>{2}));
    // entry() throws for a number past the count instead of returning a result code.
    EXPECT_THROW(file->entry(4), Error);
}

TEST_F(HsxSmallFile, ShortQueryMatchesEveryEntry) {
    auto file = openShared();
    // A one-byte query forms no pair and so sets no signature bit. Every entry is then a
    // candidate, and the same holds for the empty query.
    EXPECT_EQ(file->search("A", true), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(file->search("", true), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(HsxSmallFile, ReadOnlyOpenRefusesWrites) {
    const std::string before = fs_.contents("t.hsx");
    auto file = HsxFile::open(fs_, "t.hsx", withMode(2));
    EXPECT_THROW(file->add("DELTA"), Error);
    EXPECT_THROW(file->replace(1, "DELTA"), Error);
    EXPECT_THROW(file->remove(1), Error);
    // The refused writes must leave the file byte for byte as it was.
    EXPECT_EQ(fs_.contents("t.hsx"), before);
}

TEST_F(HsxSmallFile, CountComesFromTheFileLength) {
    std::string bytes = fs_.contents("t.hsx");
    // Byte 0 is where this test stores the header count. A stale value there must not change
    // count, which follows the file length: 3 whole entries.
    bytes[0] = 9;  // a stale count in the header
    fs_.setContents("t.hsx", bytes);
    auto file = openShared();
    EXPECT_EQ(file->count(), 3u);
    EXPECT_EQ(file->add("DELTA"), 4u);
    // add writes the new count, 4, back into byte 0.
    EXPECT_EQ(fs_.contents("t.hsx")[0], 4) << "the header count is rewritten";
}

TEST_F(HsxSmallFile, SharedUpdateWaitsForTheHeaderLock) {
    auto other = fs_.open("t.hsx", OpenMode::ReadWrite);
    // A second handle holds the header range, so the shared open cannot take its update lock.
    ASSERT_TRUE(other->tryLock(0, kHeaderSize, true));
    HsxOpenOptions options = withMode(0);
    // With a zero wait, updates fail at once with LockError instead of blocking.
    options.lockWait = std::chrono::milliseconds(0);
    auto file = HsxFile::open(fs_, "t.hsx", options);
    EXPECT_THROW(file->add("DELTA"), LockError);
    EXPECT_THROW(file->remove(1), LockError);
    // count still answers while the header is locked by the other handle.
    EXPECT_EQ(file->count(), 3u);
    other->unlock(0, kHeaderSize);
    EXPECT_EQ(file->add("DELTA"), 4u);
    // The other handle can lock again only if add released its own lock.
    EXPECT_TRUE(other->tryLock(0, kHeaderSize, true)) << "the update released its lock";
}

TEST_F(HsxSmallFile, FailedWritesThrow) {
    FaultFileSystem faulty(fs_);
    auto file = HsxFile::open(faulty, "t.hsx", withMode(0));
    // Each pass arms one write failure with failWrite, and reset clears it before the next pass.
    for (std::uint64_t n : {1, 2}) {
        faulty.failWrite(n);
        EXPECT_THROW(file->add("DELTA"), Error) << n;
        faulty.reset();
    }
    // Whatever was left, the file still opens and counts whole entries.
    EXPECT_NO_THROW(HsxFile::open(fs_, "t.hsx", withMode(2))->count());
}

TEST_F(HsxSmallFile, Routines) {
    EXPECT_EQ(ftsadd(fs_, "t.hsx", "DELTA"), 4);
    // ftsreplace takes the text before the entry number. With 4 entries, number 5 is out of range.
    EXPECT_EQ(ftsreplace(fs_, "t.hsx", "EPSILON", 4), kSuccess);
    EXPECT_EQ(ftsreplace(fs_, "t.hsx", "EPSILON", 5), kOutOfRange);
    EXPECT_EQ(ftsdelete(fs_, "t.hsx", 4), kSuccess);
    EXPECT_EQ(ftsdelete(fs_, "t.hsx", 4), kAlreadyDeleted);
    auto file = HsxFile::open(fs_, "t.hsx", withMode(2));
    EXPECT_EQ(file->search("EPSILON", true), (std::vector<std::uint32_t>{4}));
    // The deleted entry is found only when deleted entries are included.
    EXPECT_TRUE(file->search("EPSILON", false).empty());

    int code = 0;
    EXPECT_NE(HsxFile::tryOpen(fs_, "t.hsx", withMode(2), code), nullptr);
    EXPECT_EQ(code, kSuccess);
    // A missing file and an empty name fail alike. tryOpen reports kOpenFailed, and the routines
    // report kCannotOpen.
    for (const char* missing : {"none.hsx", ""}) {
        EXPECT_EQ(HsxFile::tryOpen(fs_, missing, withMode(2), code), nullptr);
        EXPECT_EQ(code, kOpenFailed);
        EXPECT_EQ(ftsadd(fs_, missing, "X"), kCannotOpen);
        EXPECT_EQ(ftsreplace(fs_, missing, "X", 1), kCannotOpen);
        EXPECT_EQ(ftsdelete(fs_, missing, 1), kCannotOpen);
    }
}

TEST(HsxDamaged, RejectedOnOpenAndNeverWritten) {
    MemoryFileSystem fs;
    {
        // The file is built with default options, and each case below damages a fresh copy of its
        // bytes.
        auto file = HsxFile::create(fs, "ok.hsx", HsxCreateOptions{});
        file->add("ALPHA");
        file->close();
    }
    const std::string good = fs.contents("ok.hsx");
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"shorter than the header", [](std::string& b) { b.resize(100); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"entry size 48", [](std::string& b) { b[4] = 48; }},
        {"log2 disagrees", [](std::string& b) { b[8] = 6; }},
        {"log2 huge", [](std::string& b) { b[8] = 40; }},
        {"case flag 2", [](std::string& b) { b[12] = 2; }},
        {"filter 0", [](std::string& b) { b[14] = 0; }},
        {"filter 4", [](std::string& b) { b[14] = 4; }},
        {"ends inside an entry", [](std::string& b) { b.resize(b.size() - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        fs.setContents("bad.hsx", bytes);
        // The writing open (mode 0) must reject the file with CorruptionError.
        EXPECT_THROW(HsxFile::open(fs, "bad.hsx", withMode(0)), CorruptionError);
        int code = 0;
        EXPECT_EQ(HsxFile::tryOpen(fs, "bad.hsx", withMode(2), code), nullptr);
        EXPECT_EQ(code, kOpenFailed);
        EXPECT_EQ(ftsadd(fs, "bad.hsx", "X"), kCannotOpen);
        EXPECT_EQ(ftsdelete(fs, "bad.hsx", 1), kCannotOpen);
        // Every failed open and routine must leave the damaged bytes as they were.
        EXPECT_EQ(fs.contents("bad.hsx"), bytes);
    }
}

}  // namespace
}  // namespace xbase::fts
