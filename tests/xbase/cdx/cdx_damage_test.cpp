// Damaged CDX files give xbase::Error from open, walks, seeks and the verifier; never a crash,
// a hang or a write. Writes into a file with a damaged free list never overwrite live pages.

#include <gtest/gtest.h>

#include <random>

#include "cdx_test_support.h"
#include "memory_table.h"
#include "xbase/error.h"
#include "xbase/index/cdx/cdx_bytes.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

// Opens the bytes as a CDX file and reads everything; true when no error was reported.
bool readAll(const std::string& bytes, const KeyMakerFactory& keys) {
    // Each call has its own in-memory file system, so no case sees another case's bytes.
    MemoryFileSystem fs;
    fs.setContents("d.cdx", bytes);
    try {
        // The file is opened read-write, so the byte comparisons below catch any write the library
        // makes to a damaged file.
        auto cdx = CdxFile::open(fs.open("d.cdx", OpenMode::ReadWrite), keys);
        // Each tag is walked both ways to reach every page, then seeked, and the whole file is
        // verified.
        for (std::size_t i = 0; i < cdx->tagCount(); ++i) {
            CdxTag& tag = cdx->tag(i);
            // The loop bodies are empty; only the walking matters.
            for (auto e = tag.first(); e; e = tag.next(*e)) {
            }
            for (auto e = tag.last(); e; e = tag.prev(*e)) {
            }
            tag.seek("M");
        }
        cdx->verify();
    } catch (const Error&) {
        // Even when an error is reported, the file must be unchanged.
        EXPECT_EQ(fs.contents("d.cdx"), bytes) << "a damaged file was written";
        return false;
    }
    EXPECT_EQ(fs.contents("d.cdx"), bytes);
    return true;
}

// Stores the low n bytes of value little-endian at offset `at`; putLe(b, 12, 11, 2) writes 0x0B,
// 0x00 at bytes 12 and 13.
void putLe(std::string& bytes, std::size_t at, std::uint32_t value, int n) {
    cdx::putLe(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, value, n);
}

// A named change made in place to a copy of a sound file.
struct Damage {
    const char* what;
    void (*apply)(std::string& bytes);
};

// popaindx.cdx: directory root at 0x400, first tag header at 0x600; racpindx.cdx has three
// levels (interior root of the first tag at 0x4600).
const Damage kPopaDamages[] = {
    {"empty file", [](std::string& b) { b.clear(); }},
    {"cut inside the header", [](std::string& b) { b.resize(700); }},
    {"cut after the first tag header", [](std::string& b) { b.resize(0xA00); }},
    {"directory root not a page", [](std::string& b) { putLe(b, 0, 0x401, 4); }},
    {"directory root beyond the end", [](std::string& b) { putLe(b, 0, 0x100000, 4); }},
    {"directory key length", [](std::string& b) { putLe(b, 12, 11, 2); }},
    {"tag key length 0", [](std::string& b) { putLe(b, 0x600 + 12, 0, 2); }},
    {"tag key length 300", [](std::string& b) { putLe(b, 0x600 + 12, 300, 2); }},
    {"tag key length off by one", [](std::string& b) { putLe(b, 0x600 + 12, 5, 2); }},
    {"leaf key count too big", [](std::string& b) { putLe(b, 0x400 + 2, 0xFFFF, 2); }},
    {"leaf bit widths", [](std::string& b) { b[0x400 + 23] = 0; }},
    {"expression beyond the pool", [](std::string& b) { putLe(b, 0x600 + 510, 600, 2); }},
    {"tag header offset in directory", [](std::string& b) { b[0x400 + 24] = 0x01; }},
};

// Damage in the three-level file: the interior root's first child pointer, its key count, and the
// free-list head.
const Damage kRacpDamages[] = {
    {"child is its own parent",
     [](std::string& b) { b.replace(0x4600 + 12 + 15, 4, "\0\0\x46\0", 4); }},
    {"child points at the header",
     [](std::string& b) { b.replace(0x4600 + 12 + 15, 4, "\0\0\x06\0", 4); }},
    {"interior count too big", [](std::string& b) { putLe(b, 0x4600 + 2, 200, 2); }},
    {"free list loops", [](std::string& b) { putLe(b, 4, 0xA00, 4); }},
};

TEST(CdxDamage, NamedDamagesGiveErrors) {
    const std::string popa = test::readBytes(test::fixturePath("popaindx.cdx"));
    const std::string racp = test::readBytes(test::fixturePath("racpindx.cdx"));
    test::TestKeys keys;  // every tag read as character keys
    // Both sound files must first read without error, so each failure below comes from its damage.
    ASSERT_TRUE(readAll(popa, keys));
    ASSERT_TRUE(readAll(racp, keys));
    for (const auto& d : kPopaDamages) {
        // Each damage is applied to a fresh copy.
        std::string bytes = popa;
        d.apply(bytes);
        EXPECT_FALSE(readAll(bytes, keys)) << d.what;
    }
    for (const auto& d : kRacpDamages) {
        std::string bytes = racp;
        d.apply(bytes);
        EXPECT_FALSE(readAll(bytes, keys)) << d.what;
    }
}

// Runs 300 rounds, each overwriting 1 + round % 8 random bytes (round 10 changes 3). The outcome
// isn't asserted; readAll must return and must leave the bytes unwritten. Seed 7 makes every run
// repeat.
TEST(CdxDamage, RandomByteDamageNeverCrashesOrHangs) {
    const std::string popa = test::readBytes(test::fixturePath("popaindx.cdx"));
    test::TestKeys keys;
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = popa;
        for (int n = 1 + round % 8; n > 0; --n) {
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        }
        readAll(bytes, keys);
    }
}

// Reads 4 bytes little-endian; used to follow free-list links.
std::uint32_t getLe(const std::string& bytes, std::size_t at) {
    return cdx::getLe(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, 4);
}

// A file with two tags over 3000 records and a free list of several pages (a deleted tag's).
struct FreeListFile {
    MemoryFileSystem fs;
    test::MemoryTable table;
    std::unique_ptr<test::TestKeys> keys = test::MemoryTable::keys();
    // Offsets of the free pages in list order, head first.
    std::vector<std::uint32_t> freePages;
    // The last page that the verifier lists for the NAME tag, which holds live keys.
    PageId liveLeaf = 0;
    std::uint32_t nameHeader = 0;

    // The file is closed with cdx.reset() before its bytes are read, so the free list is on disk.
    FreeListFile() {
        for (int i = 0; i < 3000; ++i)
            add(i);
        auto cdx = CdxFile::create(fs.create("t.cdx", OpenMode::ReadWrite), *keys);
        cdx->createTag({"NAME", "NAME", "", false, false}, table);
        cdx->createTag({"GONE", "NAME", "", false, false}, table);
        cdx->createTag({"AMOUNT", "AMOUNT", "", false, false}, table);
        // Deleting GONE puts its pages on the free list; tag 0 stays NAME.
        cdx->deleteTag("GONE");
        liveLeaf = cdx->tag(0).tree().verify().pages.back();
        nameHeader = cdx->tag(0).headerOffset();
        cdx.reset();
        const std::string bytes = fs.contents("t.cdx");
        // The head link sits at byte 4, each free page begins with the offset of the next, and 0
        // ends the list.
        for (std::uint32_t page = getLe(bytes, 4); page != 0; page = getLe(bytes, page))
            freePages.push_back(page);
    }
    void add(int i) {
        // i = 1 gives "N2916" (7919 % 5003); the modulus makes keys repeat.
        table.rows.push_back(test::MemoryTable::record("N" + std::to_string(i * 7919 % 5003), i));
    }
    // Rewrites the 4 bytes at `at` to `to` in the stored file, before it is opened.
    void link(std::size_t at, std::uint32_t to) {
        std::string bytes = fs.contents("t.cdx");
        putLe(bytes, at, to, 4);
        fs.setContents("t.cdx", bytes);
    }
};

TEST(CdxDamage, DamagedFreeListsAreNeverFollowedIntoLivePages) {
    const struct {
        const char* what;
        void (*damage)(FreeListFile& f);
    } cases[] = {
        {"sound list", [](FreeListFile&) {}},
        {"head at a live leaf", [](FreeListFile& f) { f.link(4, f.liveLeaf); }},
        {"list loops to its head",
         [](FreeListFile& f) { f.link(f.freePages.back(), f.freePages.front()); }},
        {"link to a live leaf", [](FreeListFile& f) { f.link(f.freePages.front(), f.liveLeaf); }},
        {"link to a tag header", [](FreeListFile& f) { f.link(f.freePages[1], f.nameHeader); }},
        {"link beyond the end", [](FreeListFile& f) { f.link(f.freePages[0], 0x7FFFFE00); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreeListFile f;
        // At least three free pages are needed for freePages[1] and for a loop back to the head.
        ASSERT_GE(f.freePages.size(), 3u);
        c.damage(f);
        auto cdx = CdxFile::open(f.fs.open("t.cdx", OpenMode::ReadWrite), *f.keys);
        // 1500 appends make the trees grow and draw pages from the damaged list. The verify
        // afterwards shows that no live page was overwritten, because both tags still hold 4500
        // keys.
        for (int i = 3000; i < 4500; ++i) {
            f.add(i);
            ASSERT_NO_THROW(cdx->recordWritten(f.table.recordCount(), {}, f.table.rows.back()));
        }
        IndexVerifyReport report;
        ASSERT_NO_THROW(report = cdx->verify());
        // GONE was deleted, so only NAME and AMOUNT remain.
        ASSERT_EQ(report.tags.size(), 2u);
        EXPECT_EQ(report.tags[0].keys, 4500u);
        EXPECT_EQ(report.tags[1].keys, 4500u);
    }
}

}  // namespace
}  // namespace xbase
