// Every tag of every reference CDX file reads back exactly as its manifest lists it: names,
// expressions, flags, and the full key order (key bytes and record numbers) in both directions.

#include <gtest/gtest.h>

#include "cdx_test_support.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using test::fromHex;
using test::toHex;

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

class CdxFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(CdxFixture, TagsAndKeyOrdersEqualTheManifest) {
    const auto m = test::manifest(GetParam());
    const auto o = openFixture(m);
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
            forward.emplace_back(e->recno, toHex(e->key));
        }
        const auto expected = expectedKeys(want);
        EXPECT_EQ(forward, expected);
        std::vector<std::pair<std::uint32_t, std::string>> backward;
        for (auto e = tag.last(); e; e = tag.prev(*e)) {
            backward.emplace_back(e->recno, toHex(e->key));
        }
        EXPECT_EQ(std::vector(backward.rbegin(), backward.rend()), expected);
    }
}

TEST_P(CdxFixture, VerifierAcceptsTheFile) {
    const auto m = test::manifest(GetParam());
    const auto o = openFixture(m);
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

TEST_P(CdxFixture, PagesReencodeToTheSameBytes) {
    const auto m = test::manifest(GetParam());
    const auto o = openFixture(m);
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
TEST_P(CdxFixture, SeekFindsTheFirstEntryNotBeforeThePrefix) {
    const auto m = test::manifest(GetParam());
    const auto o = openFixture(m);
    for (std::size_t i = 0; i < o->cdx->tagCount(); ++i) {
        CdxTag& tag = o->cdx->tag(i);
        const auto keys = expectedKeys(m["tags"][i]);
        for (std::size_t k = 0; k < keys.size(); k += 1 + keys.size() / 40) {
            const std::string key = fromHex(keys[k].second);
            for (const std::size_t len : {key.size(), std::size_t{1}, key.size() / 2}) {
                const std::string prefix = key.substr(0, len);
                std::optional<std::pair<std::uint32_t, std::string>> want;
                for (const auto& e : keys) {
                    const std::string head = fromHex(e.second).substr(0, len);
                    if (tag.descending() ? head <= prefix : head >= prefix) {
                        want = e;
                        break;
                    }
                }
                const auto got = tag.seek(prefix);
                ASSERT_EQ(got.has_value(), want.has_value());
                EXPECT_EQ(got->recno, want->first) << tag.tagName() << " " << toHex(prefix);
            }
        }
        // Beyond every key: nothing for ascending orders.
        if (!tag.descending()) {
            EXPECT_FALSE(tag.seek(std::string(tag.keyLength(), '\xFF')).has_value());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllReferenceFiles, CdxFixture, ::testing::ValuesIn(kTables));

}  // namespace
}  // namespace xbase
