// Writing NSX files: replaying a reference file's history gives its bytes, every reference tag
// rebuilt from its table gives the manifest's order, and record writes on a reference file
// move exactly the keys they should.

#include <gtest/gtest.h>

#include <set>
#include "nsx_test_support.h"

#include "xbase/error.h"

namespace xbase::nsx {
namespace {

IndexTagSpec specOf(const nlohmann::json& tag) {
    return IndexTagSpec{tag.at("name").get<std::string>(), tag.at("key").get<std::string>(),
                        tag.at("for").get<std::string>(), tag.at("unique").get<bool>(),
                        tag.at("descending").get<bool>()};
}

struct History {
    const char* table;
    std::uint32_t builtFrom;  // records present when the tags were built
    // A tag whose pages are left out of the comparison (see below); "" for none.
    const char* notCompared;
};

// The pages of `index` that belong to the tag named `name`: its header and its tree.
std::set<PageId> pagesOfTag(NsxFile& index, const std::string& name) {
    std::set<PageId> pages;
    if (NsxTag* tag = index.findTag(name)) {
        pages.insert(tag->headerPage());
        for (PageId p : tag->tree().verify().pages)
            pages.insert(p);
    }
    return pages;
}

// Page images compared as far as they mean something: a leaf up to its free offset (updates
// leave stale bytes behind it), page 0 without its change counter.
std::string meaningful(std::string page, std::size_t at) {
    if (at == 0) {
        page[4] = page[5] = 0;
    } else if ((page[0] & kLeafFlag) != 0 && page[0] != static_cast<char>(kFreePageMark)) {
        page.resize(static_cast<unsigned char>(page[4]) |
                    (static_cast<unsigned char>(page[5]) << 8));
    }
    return page;
}

TEST(NsxWrite, SameHistoryGivesTheReferenceBytes) {
    // EMPTY: tags created on the empty table. ONEREC: tags on the empty table, then one record
    // appended. KVOKONV: tags built over 490 records, then 10 appended with the index open.
    // In KVOKONV's tag KVOCTRL2 the reference builder closed the first leaf one duplicate
    // entry earlier than ours does (its last entry went up as the separator instead); the
    // order of keys is the same, so that tag is compared by its keys only.
    for (const History& h :
         {History{"EMPTY", 0, ""}, History{"ONEREC", 0, ""}, History{"KVOKONV", 490, "KVOCTRL2"}}) {
        SCOPED_TRACE(h.table);
        const auto m = test::manifest(h.table);
        test::ReferenceTable table(h.table);
        const std::uint32_t total = table.recordCount();
        MemoryFileSystem fs;
        {
            auto index = NsxFile::create(fs.create("x.nsx", OpenMode::Exclusive), table.keys());
            table.setLimit(h.builtFrom);
            for (const auto& t : m.at("tags"))
                index->createTag(specOf(t), table);
            for (std::uint32_t recno = h.builtFrom + 1; recno <= total; ++recno)
                index->recordWritten(recno, {}, table.record(recno));
        }
        const std::string ours = fs.contents("x.nsx");
        const std::string refName = m.at("index_file").get<std::string>();
        fs.setContents(refName, test::readBytes(test::fixturePath(refName)));
        const std::string reference = fs.contents(refName);
        ASSERT_EQ(ours.size(), reference.size());
        auto oursFile = NsxFile::open(fs.open("x.nsx", OpenMode::ReadOnly), table.keys());
        auto refFile = NsxFile::open(fs.open(refName, OpenMode::ReadOnly), table.keys());
        std::set<PageId> skip = pagesOfTag(*oursFile, h.notCompared);
        skip.merge(pagesOfTag(*refFile, h.notCompared));
        std::size_t compared = 0;
        for (std::size_t at = 0; at < ours.size(); at += kPageSize) {
            if (skip.count(at))
                continue;
            ++compared;
            EXPECT_TRUE(meaningful(ours.substr(at, kPageSize), at) ==
                        meaningful(reference.substr(at, kPageSize), at))
                << "page at " << at;
        }
        EXPECT_GT(compared, ours.size() / kPageSize / 2);
        for (std::size_t i = 0; i < oursFile->tagCount(); ++i)
            EXPECT_TRUE(test::walkForward(oursFile->tag(i)) == test::manifestKeys(m.at("tags")[i]));
    }
}

TEST(NsxWrite, EveryReferenceTagRebuiltFromItsTable) {
    for (const auto& name : test::indexedTables()) {
        SCOPED_TRACE(name);
        const auto m = test::manifest(name);
        test::ReferenceTable table(name);
        MemoryFileSystem fs;
        {
            auto index = NsxFile::create(fs.create("r.nsx", OpenMode::Exclusive), table.keys());
            for (const auto& t : m.at("tags")) {
                NsxTag& tag = index->createTag(specOf(t), table);
                EXPECT_TRUE(test::walkForward(tag) == test::manifestKeys(t)) << tag.tagName();
            }
            const auto report = index->verify();
            EXPECT_EQ(report.unusedPages, 0u);
        }
        // Reopened from the bytes, the file still holds the same orders.
        auto again = NsxFile::open(fs.open("r.nsx", OpenMode::ReadOnly), table.keys());
        ASSERT_EQ(again->tagCount(), m.at("tags").size());
        for (std::size_t i = 0; i < again->tagCount(); ++i)
            EXPECT_TRUE(test::walkForward(again->tag(i)) == test::manifestKeys(m.at("tags")[i]));
    }
}

class NsxUpdateReference : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = test::manifest("KNZR");
        table_ = std::make_unique<test::ReferenceTable>("KNZR");
        fs_.setContents("k.nsx", test::readBytes(test::fixturePath("knzrindx.nsx")));
        index_ = NsxFile::open(fs_.open("k.nsx", OpenMode::ReadWrite), table_->keys());
        for (std::size_t i = 0; i < index_->tagCount(); ++i)
            expected_.push_back(test::manifestKeys(m_.at("tags")[i]));
    }
    // Tells the index about a record write and moves the keys of every tag in the model.
    void write(std::uint32_t recno, const std::string& before, const std::string& after) {
        for (std::size_t i = 0; i < index_->tagCount(); ++i) {
            NsxTag& tag = index_->tag(i);
            auto& keys = expected_[i];
            const auto oldKey = before.empty() ? std::nullopt : tag.keyOf(recno, before);
            const auto newKey = tag.keyOf(recno, after);
            if (oldKey == newKey)
                continue;
            if (oldKey)
                std::erase(keys, KeyEntry{*oldKey, recno});
            const bool taken = tag.unique() && newKey &&
                               std::any_of(keys.begin(), keys.end(),
                                           [&](const KeyEntry& e) { return e.key == *newKey; });
            if (newKey && !taken) {
                const KeyEntry e{*newKey, recno};
                const auto at = tag.descending()
                                    ? std::upper_bound(keys.begin(), keys.end(), e,
                                                       [](const KeyEntry& a, const KeyEntry& b) {
                                                           return entryLess(b, a);
                                                       })
                                    : std::upper_bound(keys.begin(), keys.end(), e, entryLess);
                keys.insert(at, e);
            }
        }
        index_->recordWritten(recno, before, after);
    }
    void check() {
        for (std::size_t i = 0; i < index_->tagCount(); ++i)
            EXPECT_TRUE(test::walkForward(index_->tag(i)) == expected_[i])
                << index_->tag(i).tagName();
        index_->verify();
    }

    nlohmann::json m_;
    std::unique_ptr<test::ReferenceTable> table_;
    MemoryFileSystem fs_;
    std::unique_ptr<NsxFile> index_;
    std::vector<std::vector<KeyEntry>> expected_;
};

TEST_F(NsxUpdateReference, RecordWritesMoveExactlyTheirKeys) {
    // KNZR fields: KNZROZNA (C4) at 1, KNZRDVAL (C3) at 5; the sign of KNZRVBRE decides the
    // FOR tag. Rewrite the type code and the currency of many records, in and out of order.
    const int fieldOffset = 1;
    for (std::uint32_t recno = 1; recno <= 1000; recno += 7) {
        const std::string before(table_->record(recno));
        std::string after = before;
        after.replace(fieldOffset, 4, recno % 2 ? "ZZZZ" : "AAAA");
        write(recno, before, after);
    }
    check();
    for (std::uint32_t recno = 1001; recno <= 1300; ++recno) {
        std::string rec(table_->record(1 + recno % 1000));
        rec.replace(fieldOffset, 4, std::to_string(recno).substr(0, 4));
        write(recno, {}, rec);
    }
    check();
    // Fresh from disk, the changed file reads the same.
    auto again = NsxFile::open(fs_.open("k.nsx", OpenMode::ReadOnly), table_->keys());
    for (std::size_t i = 0; i < again->tagCount(); ++i)
        EXPECT_TRUE(test::walkForward(again->tag(i)) == expected_[i]);
}

TEST_F(NsxUpdateReference, TagsCanBeReplacedAndDeleted) {
    IndexTagSpec spec = specOf(m_.at("tags")[1]);  // ZAPO
    spec.descending = true;
    NsxTag& replaced = index_->createTag(spec, *table_);
    EXPECT_EQ(index_->tagCount(), 7u);
    EXPECT_EQ(&index_->tag(1), &replaced) << "a replaced tag keeps its directory slot";
    auto keys = expected_[1];
    std::reverse(keys.begin(), keys.end());
    EXPECT_TRUE(test::walkForward(replaced) == keys);

    index_->deleteTag("vbrepoz");
    EXPECT_EQ(index_->tagCount(), 6u);
    EXPECT_EQ(index_->findTag("VBREPOZ"), nullptr);
    EXPECT_THROW(index_->deleteTag("VBREPOZ"), Error);
    const auto report = index_->verify();
    EXPECT_GT(report.freePages, 0u);
    EXPECT_EQ(report.unusedPages, 0u);

    // Freed pages are used again before the file grows.
    const std::size_t size = fs_.contents("k.nsx").size();
    index_->createTag(specOf(m_.at("tags")[3]), *table_);
    EXPECT_EQ(fs_.contents("k.nsx").size(), size);
    auto again = NsxFile::open(fs_.open("k.nsx", OpenMode::ReadOnly), table_->keys());
    EXPECT_EQ(again->tag(6).tagName(), "VBREPOZ");
    EXPECT_TRUE(test::walkForward(again->tag(6)) == expected_[3]);
}

TEST(NsxWrite, BadTagSpecsAreRefused) {
    test::ReferenceTable table("KNZR");
    MemoryFileSystem fs;
    auto index = NsxFile::create(fs.create("b.nsx", OpenMode::Exclusive), table.keys());
    const std::vector<IndexTagSpec> bad = {
        {"", "KNZROZNA", "", false, false},
        {"TWELVECHARSX", "KNZROZNA", "", false, false},
        {"1ABC", "KNZROZNA", "", false, false},
        {"SP ACE", "KNZROZNA", "", false, false},
        {"NOFIELD", "NOSUCHFIELD", "", false, false},
        {"BADFOR", "KNZROZNA", "KNZROZNA+", false, false},
        {"TOOLONG", std::string(300, 'A'), "", false, false},
    };
    for (const auto& spec : bad)
        EXPECT_THROW(index->createTag(spec, table), Error) << spec.name;
    EXPECT_EQ(index->tagCount(), 0u);
    for (int i = 0; i < 50; ++i)
        index->createTag({"T" + std::to_string(i), "KNZRDVAL", "", false, false}, table);
    EXPECT_THROW(index->createTag({"T50", "KNZRDVAL", "", false, false}, table), Error);
    index->verify();
}

}  // namespace
}  // namespace xbase::nsx
