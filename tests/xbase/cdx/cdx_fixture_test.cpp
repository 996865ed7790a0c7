// Every tag of every reference CDX file reads back exactly as its manifest lists it: names,
// expressions, flags, and the full key order (key bytes and record numbers) in both directions.

#include <gtest/gtest.h>

#include "cdx_test_support.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using test::fromHex;

const char* const kTables[] = {"POPA", "RACN", "RACP", "KNZR", "KVOKONV", "EMPTY", "ONEREC"};

struct Opened {
    MemoryFileSystem fs;
    std::unique_ptr<test::TestKeys> keys;
    std::unique_ptr<CdxFile> cdx;
};

std::unique_ptr<Opened> openFixture(const nlohmann::json& m) {
    auto o = std::make_unique<Opened>();
    const std::string name = m["index_file"];
    o->fs.setContents(name, test::readBytes(test::fixturePath(name)));
    o->keys = test::keysFromManifest(m);
    o->cdx = CdxFile::open(o->fs.open(name, OpenMode::ReadOnly), *o->keys);
    return o;
}

std::vector<std::pair<std::uint32_t, std::string>> expectedKeys(const nlohmann::json& tag) {
    std::vector<std::pair<std::uint32_t, std::string>> keys;
    for (const auto& k : tag["keys"]) {
        keys.emplace_back(k[0].get<std::uint32_t>(), k[1].get<std::string>());
    }
    return keys;
}

void checkTagsAndKeyOrders(const nlohmann::json& m, Opened* o) {
    ASSERT_EQ(o->cdx->tagCount(), m["tags"].size());
    for (std::size_t i = 0; i < m["tags"].size(); ++i) {
        const auto& want = m["tags"][i];
        CdxTag& tag = o->cdx->tag(i);
        SCOPED_TRACE(tag.tagName());
        EXPECT_EQ(tag.tagName(), want["name"]);
        EXPECT_EQ(tag.keyExpression(), want["key"]);
        EXPECT_EQ(tag.forExpression(), want["for"]);
        EXPECT_EQ(tag.unique(), want["unique"]);
        EXPECT_EQ(tag.descending(), want["descending"]);
        EXPECT_EQ(std::string(1, tag.keyType()), want["key_type"]);
        EXPECT_EQ(tag.keyLength(), want["key_length"]);

        std::vector<std::pair<std::uint32_t, std::string>> forward;
        for (auto e = tag.first(); e; e = tag.next(*e)) {
            forward.emplace_back(e->recno, test_bytes::hex(e->key));
        }
        const auto expected = expectedKeys(want);
        EXPECT_EQ(forward, expected);
        std::vector<std::pair<std::uint32_t, std::string>> backward;
        for (auto e = tag.last(); e; e = tag.prev(*e)) {
            backward.emplace_back(e->recno, test_bytes::hex(e->key));
        }
        EXPECT_EQ(std::vector(backward.rbegin(), backward.rend()), expected);
    }
}

void checkVerifierAccepts(const nlohmann::json& m, Opened* o) {
    const auto report = o->cdx->verify();
    ASSERT_EQ(report.tags.size(), m["tags"].size());
    for (std::size_t i = 0; i < report.tags.size(); ++i) {
        EXPECT_EQ(report.tags[i].keys, m["tags"][i]["key_count"].get<std::uint64_t>());
    }
    EXPECT_EQ(report.unusedPages, 0u);
}

// Our page encoder writes exactly the bytes of the reference engine for the same content, so
// the header fields (free count, masks, bit widths) and the compression rules agree. Bytes in
// the unused middle of a page are left out: the other engine leaves stale bytes there.
void blankUnused(std::vector<std::uint8_t>& page, int keyLength) {
    const int count = page[2] | page[3] << 8;
    std::size_t from = 12 + static_cast<std::size_t>(count * (keyLength + 8));
    std::size_t to = page.size();
    if ((page[0] & 2) != 0) {
        const int free = page[12] | page[13] << 8;
        from = 24 + static_cast<std::size_t>(count * page[23]);
        to = from + static_cast<std::size_t>(free);
    }
    std::fill(page.begin() + static_cast<long>(from), page.begin() + static_cast<long>(to), 0);
}

void checkPagesReencode(const nlohmann::json& m, Opened* o) {
    const std::string bytes = test::readBytes(test::fixturePath(m["index_file"]));
    for (std::size_t i = 0; i < o->cdx->tagCount(); ++i) {
        CdxTag& tag = o->cdx->tag(i);
        const CdxPageCodec codec("t", tag.keyLength(), keyPadByte(tag.keyType()));
        for (const PageId page : tag.tree().verify().pages) {
            std::vector<std::uint8_t> stored(bytes.begin() + static_cast<long>(page),
                                             bytes.begin() + static_cast<long>(page) + 512);
            std::vector<std::uint8_t> again;
            codec.encode(codec.decode(page, stored), page == tag.tree().root(), again);
            blankUnused(stored, tag.keyLength());
            ASSERT_EQ(again, stored) << tag.tagName() << " page " << page;
        }
    }
}

// seek(prefix) gives the first entry, in the order's own direction, that does not come before
// the prefix: for ascending orders the first key whose leading bytes are >= prefix, for
// descending ones the first key (walking down) whose leading bytes are <= prefix.
void checkSeek(const nlohmann::json& m, Opened* o) {
    for (std::size_t i = 0; i < o->cdx->tagCount(); ++i) {
        CdxTag& tag = o->cdx->tag(i);
        std::vector<KeyEntry> keys;
        for (const auto& [recno, hex] : expectedKeys(m["tags"][i])) {
            keys.push_back({fromHex(hex), recno});
        }
        for (std::size_t k = 0; k < keys.size(); k += 1 + keys.size() / 40) {
            const std::string& key = keys[k].key;
            for (const std::size_t len : {key.size(), std::size_t{1}, key.size() / 2}) {
                const std::string prefix = key.substr(0, len);
                const auto want = std::find_if(keys.begin(), keys.end(), [&](const KeyEntry& e) {
                    const int c = e.key.compare(0, len, prefix);
                    return tag.descending() ? c <= 0 : c >= 0;
                });
                const auto got = tag.seek(prefix);
                ASSERT_EQ(got.has_value(), want != keys.end());
                EXPECT_EQ(got->recno, want->recno)
                    << tag.tagName() << " " << test_bytes::hex(prefix);
            }
        }
        // Beyond every key: nothing for ascending orders.
        if (!tag.descending()) {
            EXPECT_FALSE(tag.seek(std::string(tag.keyLength(), '\xFF')).has_value());
        }
    }
}

class CdxFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(CdxFixture, ReadsAsTheManifestSays) {
    const auto m = test::manifest(GetParam());
    const auto o = openFixture(m);
    checkTagsAndKeyOrders(m, o.get());
    checkVerifierAccepts(m, o.get());
    checkPagesReencode(m, o.get());
    checkSeek(m, o.get());
}

INSTANTIATE_TEST_SUITE_P(AllReferenceFiles, CdxFixture, ::testing::ValuesIn(kTables));

}  // namespace
}  // namespace xbase
