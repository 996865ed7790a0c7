// Two openers of one NSX file: what one writes the other sees on its next access (roots that
// moved included), both index lock bytes keep them apart, and files with page numbers instead
// of offsets (the large-file variant) are read and updated in their own form.

#include <gtest/gtest.h>

#include "nsx_test_support.h"
#include "xbase/error.h"
#include "xbase/lock/lock_scheme.h"

namespace xbase::nsx {
namespace {

IndexFileOptions sharedOptions(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    IndexFileOptions o;
    o.shared = true;
    o.lockPolicy.wait = wait;
    return o;
}

class NsxShared : public ::testing::Test {
  protected:
    void SetUp() override {
        // A new file with RACN's tags on no records, so that the writes below move roots.
        table_ = std::make_unique<test::ReferenceTable>("RACN");
        const auto m = test::manifest("RACN");
        table_->setLimit(0);
        writer_ = NsxFile::create(fs_.create("r.nsx", OpenMode::ReadWrite), table_->keys(),
                                  sharedOptions());
        for (const auto& t : m.at("tags"))
            writer_->createTag(
                {t.at("name").get<std::string>(), t.at("key").get<std::string>(), "", false, false},
                *table_);
        reader_ =
            NsxFile::open(fs_.open("r.nsx", OpenMode::ReadWrite), table_->keys(), sharedOptions());
    }

    std::unique_ptr<test::ReferenceTable> table_;
    MemoryFileSystem fs_;
    std::unique_ptr<NsxFile> writer_, reader_;
};

TEST_F(NsxShared, OneOpenerSeesTheOthersWrites) {
    NsxTag& readerTag = reader_->tag(0);  // RACNCTRL
    EXPECT_TRUE(test::walkForward(readerTag).empty());
    const PageId rootBefore = readerTag.header().root;
    for (std::uint32_t recno = 1; recno <= 400; ++recno)
        writer_->recordWritten(recno, {}, table_->record(recno));
    const auto seen = test::walkForward(readerTag);
    EXPECT_EQ(seen.size(), 400u);
    EXPECT_TRUE(seen == test::walkForward(writer_->tag(0)));
    EXPECT_NE(readerTag.header().root, rootBefore) << "the writes should move the root";
    EXPECT_EQ(reader_->version(), writer_->version());
    reader_->verify();
}

TEST_F(NsxShared, BothLockBytesKeepOpenersApart) {
    for (const LockRange range : {kClipperIndexLock, kCdxIndexLock}) {
        SCOPED_TRACE(range.offset);
        auto other = fs_.open("r.nsx", OpenMode::ReadWrite);
        ASSERT_TRUE(other->tryLock(range.offset, range.length, true));
        EXPECT_THROW(reader_->tag(0).first(), LockError);
        EXPECT_THROW(writer_->recordWritten(1, {}, table_->record(1)), LockError);
        other->unlock(range.offset, range.length);
        EXPECT_NO_THROW(reader_->tag(0).first());
    }
    // A reader holding its shared lock lets other readers in but keeps writers out.
    auto other = fs_.open("r.nsx", OpenMode::ReadWrite);
    ASSERT_TRUE(other->tryLock(kClipperIndexLock.offset, 1, false));
    EXPECT_NO_THROW(reader_->tag(0).first());
    EXPECT_THROW(writer_->recordWritten(1, {}, table_->record(1)), LockError);
    other->unlock(kClipperIndexLock.offset, 1);
}

TEST(NsxLargeFileVariant, PageNumbersAreReadAndKept) {
    // onerindx.nsx holds three tags with one root leaf each; rewrite every address as a page
    // number and mark the file as the large-file variant.
    std::string b = test::readBytes(test::fixturePath("onerindx.nsx"));
    const auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'I';
    put32(10, get32(10) / 1024);
    for (std::size_t t = 0; t < 3; ++t) {
        const std::size_t entry = 14 + 16 * t + 12;
        const std::uint32_t header = get32(entry);
        put32(entry, header / 1024);
        put32(header + 2, get32(header + 2) / 1024);
    }
    test::ReferenceTable table("ONEREC");
    MemoryFileSystem fs;
    fs.setContents("l.nsx", b);
    const auto m = test::manifest("ONEREC");
    {
        auto index = NsxFile::open(fs.open("l.nsx", OpenMode::ReadWrite), table.keys());
        ASSERT_TRUE(index->pageNumbers());
        for (std::size_t i = 0; i < index->tagCount(); ++i)
            EXPECT_TRUE(test::walkForward(index->tag(i)) == test::manifestKeys(m.at("tags")[i]));
        // Grow the first tag until its root splits, so that new pages are addressed too.
        std::string rec(table.record(1));
        for (std::uint32_t recno = 2; recno <= 400; ++recno) {
            rec.replace(1, 6, std::to_string(100000 + recno));
            index->recordWritten(recno, {}, rec);
        }
        index->verify();
    }
    EXPECT_EQ(fs.contents("l.nsx")[0], 'I');
    auto again = NsxFile::open(fs.open("l.nsx", OpenMode::ReadOnly), table.keys());
    EXPECT_EQ(test::walkForward(again->tag(0)).size(), 400u);
    EXPECT_GT(again->tag(0).tree().verify().depth, 1);
}

}  // namespace
}  // namespace xbase::nsx
