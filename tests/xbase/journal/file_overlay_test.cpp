// A transaction's view of a file against a plain model of its bytes: random writes inside the
// original file, across its end and far past it, cuts and extensions, early write-outs in the
// middle. Every read inside the transaction sees the model, the stored file ends as the model,
// and the regions offered to the journal hold the original bytes of everything the write-out
// changed in the original file (what a rollback needs).

#include "xbase/file_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "xbase/io/memory_file_system.h"
#include "xbase/io/observing_file_system.h"

namespace xbase {
namespace {

constexpr std::uint64_t B = FileOverlay::kBlockSize;

std::string randomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>('a' + rng() % 26);
    return s;
}

struct Journal {
    std::string original;
    std::vector<bool> held;  // per original byte: the journal has it

    void take(FileOverlay& overlay) {
        for (const auto& r : overlay.unjournaledRegions()) {
            std::string bytes(static_cast<std::size_t>(r.length), '\0');
            ASSERT_EQ(overlay.readOriginal(r.offset, bytes.data(), bytes.size()), bytes.size());
            ASSERT_EQ(bytes, original.substr(static_cast<std::size_t>(r.offset), bytes.size()))
                << "original bytes at " << r.offset;
            for (std::uint64_t i = r.offset; i < r.offset + r.length; ++i)
                held[static_cast<std::size_t>(i)] = true;
        }
        overlay.markJournaled(overlay.unjournaledRegions());
    }
};

void runSequence(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    MemoryFileSystem fs;
    const std::string original = randomBytes(rng, 3 * B + rng() % B);  // ends inside a block
    fs.setContents("t.dat", original);
    auto file = fs.open("t.dat", OpenMode::ReadWrite);
    std::string model = original;
    Journal journal{original, std::vector<bool>(original.size(), false)};
    FileOverlay overlay(*file, std::size_t{1} << 30, nullptr);

    const auto check = [&] {
        ASSERT_EQ(overlay.size(), model.size());
        const std::size_t from = rng() % (model.size() + 1);
        const std::size_t n = rng() % (3 * B);
        std::string got(n, '\0');
        got.resize(overlay.read(from, got.data(), n));
        ASSERT_EQ(got, model.substr(from, n)) << "read at " << from;
    };
    const auto writeOut = [&] {
        journal.take(overlay);
        overlay.apply();
        ASSERT_EQ(fs.contents("t.dat"), model);
    };

    for (int op = 0; op < 200; ++op) {
        const auto kind = rng() % 10;
        if (kind < 6) {
            // Anywhere up to a few blocks past the end: inside, across the end, beyond it.
            const std::size_t at = rng() % (model.size() + 3 * B);
            const std::string bytes = randomBytes(rng, 1 + rng() % (2 * B));
            overlay.write(at, bytes.data(), bytes.size());
            if (model.size() < at + bytes.size())
                model.resize(at + bytes.size(), '\0');
            model.replace(at, bytes.size(), bytes);
        } else if (kind < 8) {
            const std::size_t size = rng() % (model.size() + 2 * B);
            overlay.truncate(size);
            model.resize(size, '\0');
        } else if (kind == 8) {
            ASSERT_NO_FATAL_FAILURE(writeOut());
        } else {
            // Whole blocks, as an index page goes, telling what the stored file holds there
            // when it holds all of it (the overlay then reads nothing for the journal).
            const std::size_t at = rng() % (model.size() / B + 2) * B;
            const std::string bytes = randomBytes(rng, (1 + rng() % 2) * B);
            const std::string stored = fs.contents("t.dat");
            const bool known = at + bytes.size() <= stored.size();
            overlay.write(at, bytes.data(), bytes.size(), known ? stored.data() + at : nullptr);
            if (model.size() < at + bytes.size())
                model.resize(at + bytes.size(), '\0');
            model.replace(at, bytes.size(), bytes);
        }
        ASSERT_NO_FATAL_FAILURE(check());
    }
    ASSERT_NO_FATAL_FAILURE(writeOut());
    // A rollback puts back what the journal holds: every original byte the transaction changed
    // or cut must be there.
    const std::string stored = fs.contents("t.dat");
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i >= stored.size() || stored[i] != original[i]) {
            ASSERT_TRUE(journal.held[i]) << "original byte " << i << " changed unjournaled";
        }
    }
    overlay.detach();
}

TEST(FileOverlay, ReadsWritesCutsAndWriteOutsMatchAModel) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        runSequence(seed);
        if (HasFatalFailure())
            return;
    }
}

TEST(FileOverlay, BytesPastTheOriginalEndGoOutInOneWrite) {
    MemoryFileSystem fs;
    fs.setContents("t.dat", std::string(B + 10, 'o'));
    auto file = fs.open("t.dat", OpenMode::ReadWrite);
    FileOverlay overlay(*file, std::size_t{1} << 30, nullptr);
    const std::string appended(40 * B, 'n');
    for (std::size_t at = 0; at < appended.size(); at += 100)
        overlay.write(B + 10 + at, appended.data() + at,
                      std::min<std::size_t>(100, appended.size() - at));
    EXPECT_TRUE(overlay.unjournaledRegions().size() == 1 &&
                overlay.unjournaledRegions()[0].offset == B)
        << "only the original block the records start in needs the journal";
    EXPECT_LE(overlay.heldBytes(), B + appended.size());
    overlay.apply();
    EXPECT_EQ(fs.contents("t.dat"), std::string(B + 10, 'o') + appended);
    overlay.detach();
}

TEST(FileOverlay, AWriteThatSaysWhatTheFileHeldReadsNothing) {
    MemoryFileSystem base;
    std::string original(4 * B, 'o');
    original.replace(B, 2 * B, std::string(2 * B, 'p'));
    base.setContents("t.dat", original);
    int reads = 0;
    ObservingFileSystem fs(
        base, [&](const FileEvent& e) { reads += e.kind == FileEvent::Kind::Read ? 1 : 0; });
    auto file = fs.open("t.dat", OpenMode::ReadWrite);
    FileOverlay overlay(*file, std::size_t{1} << 30, nullptr);
    const std::string page(2 * B, 'n');
    overlay.write(B, page.data(), page.size(), original.data() + B);
    const auto regions = overlay.unjournaledRegions();
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].offset, B);
    EXPECT_EQ(regions[0].length, 2 * B);
    std::string journaled(2 * B, '\0');
    EXPECT_EQ(overlay.readOriginal(B, journaled.data(), journaled.size()), journaled.size());
    EXPECT_EQ(journaled, std::string(2 * B, 'p'));
    EXPECT_EQ(reads, 0) << "the original bytes come from the caller, not from the file";
    overlay.apply();
    EXPECT_EQ(base.contents("t.dat"), original.replace(B, 2 * B, page));
    overlay.detach();
}

}  // namespace
}  // namespace xbase
