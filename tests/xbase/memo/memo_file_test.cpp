/*
 * Tests MemoFile for the three MemoKind formats on an in-memory file system. write takes a field's
 * current reference and the text and returns the reference to store, and read turns a reference
 * back into text; a blank reference reads as empty. The parameterised tests cover round trips
 * across reopening, reuse of a text's own blocks, shared writers, references past the end of the
 * file and a damaged next-free pointer. The format tests pin down new headers, reference forms,
 * refused item types and reading fixture files.
 */
#include "xbase/memo/memo_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"

#include "../test_bytes.h"

namespace xbase {
namespace {

using test_bytes::fixture;
using test_bytes::hex;

class MemoTest : public ::testing::TestWithParam<MemoKind> {
  protected:
    // create and reopen both address the single file t.memo in fs, so a reopened handle sees
    // everything earlier handles wrote.
    std::unique_ptr<MemoFile> create() {
        return MemoFile::create(GetParam(), fs.create("t.memo", OpenMode::ReadWrite));
    }
    std::unique_ptr<MemoFile> reopen() {
        return MemoFile::open(GetParam(), fs.open("t.memo", OpenMode::ReadWrite));
    }
    MemoryFileSystem fs;
};

TEST_P(MemoTest, TextsRoundTripAndSurviveReopen) {
    const std::string blank = MemoFile::blankReference(10);
    std::string refA, refB;
    {
        auto memo = create();
        EXPECT_EQ(memo->read(blank), "");
        // Both writes start from the blank reference, so each one stores a new text.
        refA = memo->write(blank, "first text\r\nline two");
        refB = memo->write(blank, std::string(1500, 'x'));
        EXPECT_EQ(refA.size(), 10u);
        EXPECT_NE(refA, refB);
    }
    auto memo = reopen();
    EXPECT_EQ(memo->read(refA), "first text\r\nline two");
    EXPECT_EQ(memo->read(refB), std::string(1500, 'x'));
}

TEST_P(MemoTest, ReusesOwnBlocksWhenTheTextFitsElseAppends) {
    auto memo = create();
    const std::string ref = memo->write(MemoFile::blankReference(10), std::string(300, 'a'));
    const auto sizeAfterFirst = fs.contents("t.memo").size();

    const std::string shorter = memo->write(ref, "short");
    EXPECT_EQ(memo->read(shorter), "short");
    if (GetParam() == MemoKind::Dbt) {
        EXPECT_NE(shorter, ref);  // dBase III always appends
        return;
    }
    // In the binary form the block is the last four bytes of the reference, and in the decimal
    // form the right-aligned digits. Comparing the hex from character 12 therefore checks that the
    // block stayed while the length may differ.
    EXPECT_EQ(hex(shorter).substr(12), hex(ref).substr(12));  // same block
    EXPECT_EQ(fs.contents("t.memo").size(), sizeAfterFirst);

    const std::string longer = memo->write(shorter, std::string(900, 'b'));
    // 900 bytes no longer fit the 300-byte text's blocks, so the text moves.
    EXPECT_NE(longer.substr(6), ref.substr(6));
    EXPECT_EQ(memo->read(longer), std::string(900, 'b'));
    // The next text goes after the moved one, not over it.
    const std::string third = memo->write(MemoFile::blankReference(10), "third");
    EXPECT_EQ(memo->read(longer), std::string(900, 'b'));
    EXPECT_EQ(memo->read(third), "third");
}

TEST_P(MemoTest, SharedWritersReReadTheNextFreeBlock) {
    create();
    auto a = reopen();
    auto b = reopen();
    // Both handles share the file. b's text must not land over a's even though b opened before a
    // wrote.
    a->shareWith(LockPolicy{});
    b->shareWith(LockPolicy{});
    const std::string blank = MemoFile::blankReference(10);
    const std::string refA = a->write(blank, std::string(200, 'a'));
    const std::string refB = b->write(blank, std::string(200, 'b'));
    EXPECT_EQ(a->read(refA), std::string(200, 'a'));
    EXPECT_EQ(a->read(refB), std::string(200, 'b'));
}

TEST_P(MemoTest, ReferencesBeyondTheFileAreCorruption) {
    auto memo = create();
    const std::string ref = memo->write(MemoFile::blankReference(10), std::string(100, 'z'));
    const std::string far = GetParam() == MemoKind::Smt
                                ? std::string("\x01\x00\x05\x00\x00\x00\x3F\x42\x0F\x00", 10)
                                : std::string("    999999");
    // Cut the file inside the text: the reference now runs beyond the end.
    fs.setContents("t.memo", fs.contents("t.memo").substr(0, 560));
    // The original reference now runs past the 560 kept bytes, and the far one points past the
    // end. Both must raise CorruptionError naming the file.
    for (const std::string& bad : {ref, far}) {
        try {
            memo->read(bad);
            ADD_FAILURE() << "read beyond the end of the memo file: " << hex(bad);
        } catch (const CorruptionError& e) {
            EXPECT_NE(std::string(e.what()).find("t.memo"), std::string::npos) << e.what();
        }
    }
}

TEST_P(MemoTest, DamagedNextFreeBlockNeverLeadsOverEarlierTexts) {
    const std::string blank = MemoFile::blankReference(10);
    std::string refA, refB;
    {
        auto memo = create();
        refA = memo->write(blank, std::string(300, 'a'));
        refB = memo->write(blank, std::string(100, 'b'));
    }
    const std::string good = fs.contents("t.memo");
    // The header's next free block at 0 (FPT big-endian, the others little-endian): at the
    // first text's block, at 0, and far beyond the end of the file.
    const std::uint32_t firstBlock = GetParam() == MemoKind::Dbt ? 1 : 8;
    // Each run starts from the undamaged bytes and sets the pointer to the first text's block, to
    // 0, or to a value far past the end.
    for (const std::uint32_t next : {firstBlock, 0u, 0xFFFFFF00u}) {
        SCOPED_TRACE(next);
        std::string damaged = good;
        for (int i = 0; i < 4; ++i) {
            // The next free block is the first four header bytes: big-endian for Fpt,
            // little-endian otherwise.
            const int shift = GetParam() == MemoKind::Fpt ? 8 * (3 - i) : 8 * i;
            damaged[static_cast<std::size_t>(i)] = static_cast<char>(next >> shift);
        }
        fs.setContents("t.memo", damaged);
        auto memo = reopen();
        // The new text must go after the existing ones, whatever the damaged pointer says.
        const std::string refC = memo->write(blank, "third");
        EXPECT_EQ(memo->read(refA), std::string(300, 'a'));
        EXPECT_EQ(memo->read(refB), std::string(100, 'b'));
        EXPECT_EQ(memo->read(refC), "third");
        // Growth below 1024 bytes shows the far value was not followed.
        EXPECT_LT(fs.contents("t.memo").size(), good.size() + 1024);
        // The header now points past the new text, so the next writer appends too.
        const std::string refD = reopen()->write(blank, "fourth");
        EXPECT_EQ(reopen()->read(refC), "third");
        EXPECT_EQ(reopen()->read(refD), "fourth");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoTest,
                         ::testing::Values(MemoKind::Fpt, MemoKind::Smt, MemoKind::Dbt),
                         [](const ::testing::TestParamInfo<MemoKind>& param) {
                             // Names each instance after its kind's extension minus its first
                             // character.
                             return std::string(memoExtension(param.param) + 1);
                         });

TEST(MemoFormats, NewFilesHaveTheReferenceHeaders) {
    MemoryFileSystem fs;
    MemoFile::create(MemoKind::Fpt, fs.create("a.fpt", OpenMode::ReadWrite));
    MemoFile::create(MemoKind::Smt, fs.create("a.smt", OpenMode::ReadWrite));
    const std::string fpt = fs.contents("a.fpt");
    const std::string smt = fs.contents("a.smt");
    // A new file is a 512-byte header alone.
    ASSERT_EQ(fpt.size(), 512u);
    ASSERT_EQ(smt.size(), 512u);
    EXPECT_EQ(hex(fpt.substr(0, 8)), "0000000800000040");
    EXPECT_EQ(hex(smt.substr(0, 20)),
              "080000004000000053497"
              "84D656D6F0000000000");
    // After its first eight bytes, the Fpt header is all zero.
    EXPECT_EQ(fpt.find_first_not_of('\0', 8), std::string::npos);
}

// Block sizes no writer uses would put the next text gigabytes into the file.
TEST(MemoFormats, AbsurdBlockSizesAreCorruption) {
    const struct {
        MemoKind kind;
        const char* header;  // the first 8 bytes
    } cases[] = {
        {MemoKind::Fpt, "\0\0\0\x08\x1A\0\0\0"},  // 32-bit form, 0x1A000000
        {MemoKind::Fpt, "\0\0\0\x08\0\x02\0\0"},  // 32-bit form, 0x20000
        {MemoKind::Smt, "\x08\0\0\0\0\0\0\x76"},  // 0x76000000
        {MemoKind::Smt, "\x08\0\0\0\0\0\x02\0"},  // 0x20000
    };
    // Only the first eight bytes differ from zero, and opening must fail with CorruptionError.
    for (const auto& c : cases) {
        MemoryFileSystem fs;
        std::string bytes(512, '\0');
        bytes.replace(0, 8, c.header, 8);
        fs.setContents("a.memo", bytes);
        EXPECT_THROW(MemoFile::open(c.kind, fs.open("a.memo", OpenMode::ReadWrite)),
                     CorruptionError)
            << hex(bytes.substr(0, 8));
    }
}

TEST(MemoFormats, ReferenceFormsOfEachKind) {
    MemoryFileSystem fs;
    auto smt = MemoFile::create(MemoKind::Smt, fs.create("a.smt", OpenMode::ReadWrite));
    const std::string blank = MemoFile::blankReference(10);
    // A five-byte text as the first memo: type 1, length 5, block 8 (the first after the header).
    EXPECT_EQ(hex(smt->write(blank, "abcde")), "01000500000008000000");
    EXPECT_EQ(hex(smt->write(blank, "")), "01000000000000000000");  // assigned an empty text
    // A reference of type 1 with zero length and block reads as empty.
    EXPECT_EQ(smt->read(std::string("\x01\0\0\0\0\0\0\0\0\0", 10)), "");

    auto fpt = MemoFile::create(MemoKind::Fpt, fs.create("a.fpt", OpenMode::ReadWrite));
    // The decimal form right-aligns block 8 in ten characters. Writing an empty text leaves the
    // reference blank.
    EXPECT_EQ(fpt->write(blank, "abc"), "         8");
    EXPECT_EQ(fpt->write(blank, ""), blank);
    EXPECT_EQ(hex(fpt->write(std::string(4, '\0'), "vfp")), "09000000");  // 4-byte LE block
    EXPECT_EQ(fpt->read(std::string("\x09\0\0\0", 4)), "vfp");
    EXPECT_EQ(fpt->read("00000008"), "abc");                   // leading zeros are accepted
    EXPECT_EQ(fpt->read(std::string("\0        8", 10)), "");  // a leading zero byte: no memo
    // A non-digit inside the number is corruption, not a blank reference.
    EXPECT_THROW(fpt->read("    12x4  "), CorruptionError);
    // abc took block 8, the empty text took none and vfp took block 9, so the big-endian counter
    // of the next free block now reads 10.
    EXPECT_EQ(hex(fs.contents("a.fpt").substr(0, 4)), "0000000A");
}

TEST(MemoFormats, NonTextItemsAreRefused) {
    MemoryFileSystem fs;
    auto fpt = MemoFile::create(MemoKind::Fpt, fs.create("a.fpt", OpenMode::ReadWrite));
    const std::string ref = fpt->write(MemoFile::blankReference(10), "abc");
    std::string bytes = fs.contents("a.fpt");
    // The first text starts right after the 512-byte header, so this byte lies in its item header.
    // Once changed, read must refuse the item.
    bytes[512 + 3] = 5;  // FlexFile-style item type
    fs.setContents("a.fpt", bytes);
    EXPECT_THROW(fpt->read(ref), Error);

    auto smt = MemoFile::create(MemoKind::Smt, fs.create("a.smt", OpenMode::ReadWrite));
    smt->write(MemoFile::blankReference(10), "abcd");
    // This reference differs from the stored text's own only in its leading type byte, and read
    // refuses it.
    EXPECT_THROW(smt->read(std::string("\x02\0\x04\0\0\0\x08\0\0\0", 10)), Error);
}

TEST(MemoFormats, ReadsTheReferenceFiles) {
    MemoryFileSystem fs;
    fs.setContents("ONEREC.FPT", fixture("cdx/ONEREC.FPT"));
    fs.setContents("ONEREC.SMT", fixture("nsx/ONEREC.SMT"));
    auto fpt = MemoFile::open(MemoKind::Fpt, fs.open("ONEREC.FPT", OpenMode::ReadOnly));
    auto smt = MemoFile::open(MemoKind::Smt, fs.open("ONEREC.SMT", OpenMode::ReadOnly));
    const std::string a = fpt->read("         8");
    const std::string b = smt->read(std::string("\x01\x00\x6E\x01\x00\x00\x08\x00\x00\x00", 10));
    // Both fixtures hold the same 366-byte text, reached through each format's own reference form,
    // and both use 64-byte blocks.
    EXPECT_EQ(a.size(), 366u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.substr(0, 13),
              "Vrstica 1: \xAC"
              "e");  // Č in code page 852
    EXPECT_EQ(fpt->blockSize(), 64u);
    EXPECT_EQ(smt->blockSize(), 64u);
}

}  // namespace
}  // namespace xbase
