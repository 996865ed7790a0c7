// Damaged NSX files: every kind of broken header, directory, tag header, branch and leaf gives
// xbase::Error when the file is opened, walked or verified, and reading never writes. Random
// byte damage must never crash or hang (the fuzz target covers more of it).

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "nsx_test_support.h"
#include "xbase/error.h"

namespace xbase::nsx {
namespace {

// popaindx.nsx: tag POPACTRL has its header at 1024, a root branch at 4096 (LowerPage 2048,
// two keys) and leaves at 2048, 22528 and 3072.
constexpr std::size_t kTagHeader = 1024;
// Byte offsets of POPACTRL's root branch and first leaf; the cases below damage fields at fixed
// distances from them.
constexpr std::size_t kRoot = 4096;
constexpr std::size_t kLeaf = 2048;

// Writes v lowest byte first; put16(b, 2, 51) sets b[2] to 0x33 and b[3] to 0. Nothing checks
// bounds, so at + 1 must lie inside b.
void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
// Same in four bytes, lowest byte first.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Opens the file and reads everything in it; throws what the engine throws.
void readAll(MemoryFileSystem& fs, const KeyMakerFactory& keys) {
    // The steps run in order and the first Error ends the call, so a case passes whichever step
    // reports its damage.
    auto index = NsxFile::open(fs.open("d.nsx", OpenMode::ReadOnly), keys);
    for (std::size_t i = 0; i < index->tagCount(); ++i) {
        NsxTag& tag = index->tag(i);
        test::walkForward(tag);
        // The body is empty: the loop only drives last() and prev(), so backward reading meets the
        // damaged pages too.
        for (auto e = tag.last(); e; e = tag.prev(*e)) {
        }
        // The result is ignored; only a throw matters.
        tag.seek("0300");
    }
    index->verify();
}

TEST(NsxDamage, EveryBrokenStructureIsReported) {
    test::ReferenceTable table("POPA");
    const std::string good = test::readBytes(test::fixturePath("popaindx.nsx"));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Directory entries are 16 bytes long and start at offset 14, with the tag header address 12
    // bytes in. So 14 + 12 is the first tag's address and 30 + 12 the second tag's.
    const std::vector<Case> cases = {
        {"signature", [](std::string& b) { b[0] = 0x00; }},
        {"index flags", [](std::string& b) { b[1] = 1; }},
        {"more than 50 tags", [](std::string& b) { put16(b, 2, 51); }},
        {"header says the file is longer", [](std::string& b) { put32(b, 10, 1u << 30); }},
        {"directory entry without header", [](std::string& b) { put32(b, 14 + 12, 0); }},
        {"directory header not on a page", [](std::string& b) { put32(b, 14 + 12, 1000); }},
        {"directory header past the end", [](std::string& b) { put32(b, 14 + 12, 1 << 30); }},
        {"two tags share a header", [](std::string& b) { put32(b, 30 + 12, kTagHeader); }},
        {"blank tag name", [](std::string& b) { b[14] = ' '; }},
        {"tag header signature", [](std::string& b) { b[kTagHeader] = 'x'; }},
        {"key type", [](std::string& b) { put16(b, kTagHeader + 6, 0x1234); }},
        {"key length 0", [](std::string& b) { put16(b, kTagHeader + 8, 0); }},
        {"key length 251", [](std::string& b) { put16(b, kTagHeader + 8, 251); }},
        {"unique flag 2", [](std::string& b) { put16(b, kTagHeader + 10, 2); }},
        {"no key expression", [](std::string& b) { b[kTagHeader + 14] = 0; }},
        {"root at page 0", [](std::string& b) { put32(b, kTagHeader + 2, 0); }},
        {"root not on a page", [](std::string& b) { put32(b, kTagHeader + 2, 4100); }},
        {"root past the end", [](std::string& b) { put32(b, kTagHeader + 2, 1 << 20); }},
        {"root is a tag header", [](std::string& b) { put32(b, kTagHeader + 2, kTagHeader); }},
        {"root is a free page", [](std::string& b) { b[kRoot] = 0x66; }},
        {"page type 7", [](std::string& b) { b[kRoot] = 7; }},
        {"branch over capacity", [](std::string& b) { put16(b, kRoot + 2, 500); }},
        {"branch child at page 0", [](std::string& b) { put32(b, kRoot + 4, 0); }},
        {"branch child is its parent", [](std::string& b) { put32(b, kRoot + 4, kRoot); }},
        {"branch keys out of order",
         [](std::string& b) { std::swap(b[kRoot + 8 + 8 + 1], b[kRoot + 8 + 12 + 8 + 1]); }},
        {"leaf record width 0", [](std::string& b) { b[kLeaf + 1] = 0; }},
        {"leaf record width 5", [](std::string& b) { b[kLeaf + 1] = 5; }},
        {"leaf free offset past the page", [](std::string& b) { put16(b, kLeaf + 4, 2000); }},
        {"leaf free offset inside the header", [](std::string& b) { put16(b, kLeaf + 4, 3); }},
        {"leaf holds more keys than bytes", [](std::string& b) { put16(b, kLeaf + 2, 5000); }},
        {"leaf entry longer than the key", [](std::string& b) { b[kLeaf + 6 + 2] = 60; }},
        {"first entry repeats a missing key", [](std::string& b) { b[kLeaf + 6 + 2] = 3; }},
        {"leaf below the root is empty", [](std::string& b) { put16(b, kLeaf + 2, 0); }},
        {"file cut inside a page", [](std::string& b) { b.resize(b.size() - 100); }},
        {"file cut to the header", [](std::string& b) { b.resize(1024); }},
        {"file empty", [](std::string& b) { b.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so it holds exactly one damage.
        std::string bytes = good;
        c.damage(bytes);
        MemoryFileSystem fs;
        fs.setContents("d.nsx", bytes);
        // The case passes if any step of readAll throws Error; no throw, or a different exception
        // type, fails it.
        EXPECT_THROW(readAll(fs, table.keys()), Error);
        // Compares against the damaged bytes rather than good, so only writes by the engine count.
        EXPECT_EQ(fs.contents("d.nsx"), bytes) << "reading wrote to the file";
    }
}

TEST(NsxDamage, RandomDamageNeverCrashes) {
    test::ReferenceTable table("POPA");
    const std::string good = test::readBytes(test::fixturePath("popaindx.nsx"));
    // With a fixed seed the 300 rounds are the same on every run, so a failure reproduces.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        // One to eight bytes per round, each at a random position and set to the low byte of a
        // fresh random number; a position may be hit twice.
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        MemoryFileSystem fs;
        fs.setContents("d.nsx", bytes);
        // Only Error is swallowed; any other exception escapes and fails the test, and a crash or
        // hang stops the run.
        try {
            readAll(fs, table.keys());
        } catch (const Error&) {
        }
        // ASSERT stops at the first round whose read changed the file.
        ASSERT_EQ(fs.contents("d.nsx"), bytes);
    }
}

}  // namespace
}  // namespace xbase::nsx
