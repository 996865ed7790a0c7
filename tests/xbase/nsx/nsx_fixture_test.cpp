// The reference NSX files: every tag's header and full key order as the manifests list them,
// every leaf page re-encoded byte for byte, and the keys the evaluator computes for each record
// found in the tags.

#include <gtest/gtest.h>

#include "nsx_test_support.h"
#include "xbase/index/nsx/nsx_page.h"

namespace xbase::nsx {
namespace {

// Each test is run for one table name. It gets that table's manifest, its records and keys, and
// its index file copied into memory and opened read-only.
class NsxFixture : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        m_ = test::manifest(GetParam());
        table_ = std::make_unique<test::ReferenceTable>(GetParam());
        const std::string name = m_.at("index_file").get<std::string>();
        // The index is read from the in-memory copy, so the fixture file on disk is only read.
        fs_.setContents(name, test::readBytes(test::fixturePath(name)));
        index_ = NsxFile::open(fs_.open(name, OpenMode::ReadOnly), table_->keys());
    }

    nlohmann::json m_;
    std::unique_ptr<test::ReferenceTable> table_;
    MemoryFileSystem fs_;
    std::unique_ptr<NsxFile> index_;
};

TEST_P(NsxFixture, TagsAndKeyOrdersEqualTheManifest) {
    const auto& tags = m_.at("tags");
    ASSERT_EQ(index_->tagCount(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto& t = tags[i];
        NsxTag& tag = index_->tag(i);
        SCOPED_TRACE(tag.tagName());
        EXPECT_EQ(tag.tagName(), t.at("name").get<std::string>());
        EXPECT_EQ(tag.keyExpression(), t.at("key").get<std::string>());
        EXPECT_EQ(tag.forExpression(), t.at("for").get<std::string>());
        EXPECT_EQ(tag.unique(), t.at("unique").get<bool>());
        EXPECT_EQ(tag.descending(), t.at("descending").get<bool>());
        EXPECT_EQ(std::string(1, tag.keyType()), t.at("key_type").get<std::string>());
        EXPECT_EQ(tag.keyLength(), t.at("key_length").get<int>());
        // Every reference tag must be one the engine can keep up to date; otherwise the reason is
        // printed.
        EXPECT_TRUE(tag.maintainable()) << tag.notMaintainableReason();

        const auto expected = test::manifestKeys(t);
        // Guards the manifest itself: its key list must match its stated count.
        ASSERT_EQ(expected.size(), t.at("key_count").get<std::size_t>());
        EXPECT_TRUE(test::walkForward(tag) == expected);
        std::vector<KeyEntry> backwards;
        for (auto e = tag.last(); e; e = tag.prev(*e))
            backwards.push_back(*e);
        // The backward walk, reversed, must equal the manifest order.
        EXPECT_TRUE(
            std::equal(backwards.rbegin(), backwards.rend(), expected.begin(), expected.end()));
    }
    const auto report = index_->verify();
    // The reference files carry no free pages and no unused ones.
    EXPECT_EQ(report.freePages, 0u);
    EXPECT_EQ(report.unusedPages, 0u);
}

TEST_P(NsxFixture, EveryRecordsKeyIsFoundBySeek) {
    for (std::size_t i = 0; i < index_->tagCount(); ++i) {
        NsxTag& tag = index_->tag(i);
        SCOPED_TRACE(tag.tagName());
        std::set<std::pair<std::string, std::uint32_t>> present;
        for (const auto& e : test::walkForward(tag))
            present.insert({e.key, e.recno});
        for (std::uint32_t recno = 1; recno <= table_->recordCount(); ++recno) {
            const auto key = tag.keyOf(recno, table_->record(recno));
            // No key means the tag leaves this record out, so it is skipped.
            if (!key)
                continue;
            // A UNIQUE tag may hold another record for the same key, so only the key is checked
            // there.
            if (!tag.unique()) {
                EXPECT_TRUE(present.count({*key, recno})) << recno;
            }
            const auto found = tag.seek(*key);
            ASSERT_TRUE(found) << recno;
            EXPECT_EQ(found->key, *key) << recno;
        }
    }
}

TEST_P(NsxFixture, LeafPagesReencodeByteForByte) {
    // Walk the trees page by page, carrying the separator key down, and encode each leaf again.
    auto file = fs_.open(m_.at("index_file").get<std::string>(), OpenMode::ReadOnly);
    std::size_t leaves = 0;
    for (std::size_t i = 0; i < index_->tagCount(); ++i) {
        NsxTag& tag = index_->tag(i);
        // Character keys pad with blanks, other key types with zero bytes.
        const PageFormat format{file->path(), tag.keyLength(), tag.keyType() == 'C' ? ' ' : '\0',
                                false};
        std::function<void(PageId, std::optional<std::string>)> visit =
            [&](PageId page, std::optional<std::string> previous) {
                std::vector<std::uint8_t> bytes(kPageSize);
                // Page ids are used as byte offsets here, and each page is read as one kPageSize
                // block.
                file->readExact(page, bytes.data(), bytes.size());
                const NsxNode node = decodePage(format, page, bytes, previous);
                if (!node.leaf) {
                    for (std::size_t c = 0; c < node.children.size(); ++c)
                        visit(node.children[c], c == 0 ? previous : node.entries[c - 1].key);
                    return;
                }
                ++leaves;
                // encodePage is told whether this leaf is the tag's root and gets the same left
                // key the decode used.
                const auto again = encodePage(format, node, page == tag.header().root, previous);
                ASSERT_TRUE(again);
                // Bytes 4 and 5 hold, lowest byte first, the offset where the leaf's free space
                // starts. Only the bytes before it are compared.
                const std::size_t used = bytes[4] | (bytes[5] << 8);
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + used, again->begin()))
                    << tag.tagName() << " page " << page;
            };
        visit(tag.header().root, std::nullopt);
    }
    // Every reference file, EMPTY included, must yield at least one leaf.
    EXPECT_GT(leaves, 0u);
}

// One instance per indexed table, each named after its table.
INSTANTIATE_TEST_SUITE_P(Reference, NsxFixture, ::testing::ValuesIn(test::indexedTables()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace xbase::nsx
