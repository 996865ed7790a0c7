// Randomized record writes on an NSX file with a plain, a UNIQUE, a DESCENDING and a FOR tag,
// mixed with tag re-creation, rebuilds and reopening from the bytes; after each batch every
// tag must hold exactly what a model of the same updates holds and the file must verify with
// every page accounted for. Pages held back (write-back, exclusive use) must leave the same
// bytes as pages written at once. *_Long runs the same with many more steps.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "xbase/index/nsx/nsx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase::nsx {
namespace {

// Records: flag byte, NAME at 1..8, CODE at 9..10, 'Y'/'N' at 11 (the FOR condition).
constexpr std::size_t kRecordLength = 12;

// Key maker for the test records: length_ bytes from offset at_, or no key when filtered_ is set
// and byte 11 is not 'Y'.
class FieldKey : public KeyMaker {
  public:
    FieldKey(std::size_t at, std::size_t length, bool filtered)
        : at_(at), length_(length), filtered_(filtered) {}
    std::optional<std::string> keyOf(const RecordView& record) const override {
        const auto bytes = record.recordBytes();
        if (filtered_ && bytes[11] != 'Y')
            return std::nullopt;
        return std::string(bytes.substr(at_, length_));
    }

  private:
    std::size_t at_, length_;
    bool filtered_;
};

class Fields : public KeyMakerFactory {
  public:
    // Any expression other than CODE is taken as the 8-byte NAME field; both are character keys.
    KeyShape shapeOf(std::string_view e) const override { return {'C', e == "CODE" ? 2 : 8}; }
    std::unique_ptr<KeyMaker> make(std::string_view e, std::string_view forExpr,
                                   KeyShape) const override {
        // Only whether a FOR expression is present matters. Its text is never read, so "FLAG"
        // simply turns on the 'Y' filter.
        return e == "CODE" ? std::make_unique<FieldKey>(9, 2, !forExpr.empty())
                           : std::make_unique<FieldKey>(1, 8, !forExpr.empty());
    }
};

// Records are numbered from 1; at() throws std::out_of_range for recno 0 or one past the end.
class Table : public RecordSource {
  public:
    std::uint32_t recordCount() override { return static_cast<std::uint32_t>(rows.size()); }
    std::string_view record(std::uint32_t recno) override { return rows.at(recno - 1); }
    std::vector<std::string> rows;
};

// Model and check address tags by these positions: tag 1 is the UNIQUE one, tag 2 the DESCENDING
// one and tag 3 the FOR one.
const std::vector<IndexTagSpec>& specs() {
    static const std::vector<IndexTagSpec> s = {
        {"NAME", "NAME", "", false, false},
        {"CODEUNI", "CODE", "", true, false},
        {"NAMEDESC", "NAME", "", false, true},
        {"NAMEFOR", "NAME", "FLAG", false, false},
    };
    return s;
}

// What each tag should hold, updated the way the engine updates tags.
struct Model {
    // One set of (key, recno) pairs per tag; the set keeps them in ascending key order, then
    // ascending recno.
    std::vector<std::set<std::pair<std::string, std::uint32_t>>> tags{specs().size()};

    // An empty rec, as in the before side of an append, yields no key for any tag.
    static std::optional<std::string> keyOf(std::size_t tag, const std::string& rec) {
        if (rec.empty() || (tag == 3 && rec[11] != 'Y'))
            return std::nullopt;
        return tag == 1 ? rec.substr(9, 2) : rec.substr(1, 8);
    }
    void write(std::uint32_t recno, const std::string& before, const std::string& after) {
        for (std::size_t t = 0; t < tags.size(); ++t) {
            const auto oldKey = keyOf(t, before), newKey = keyOf(t, after);
            // An unchanged key leaves the tag alone, so a unique tag keeps its entry even when
            // another record shares the key.
            if (oldKey == newKey)
                continue;
            if (oldKey)
                tags[t].erase({*oldKey, recno});
            // On the UNIQUE tag a key already held by any record is not added, so the first holder
            // wins. Example: record 3 holds "42" and record 5 is written with "42", so record 5
            // stays out. When record 3 later changes to "17", "42" is erased and record 5 is not
            // brought in.
            const bool taken = t == 1 && newKey &&
                               std::any_of(tags[t].begin(), tags[t].end(),
                                           [&](const auto& e) { return e.first == *newKey; });
            if (newKey && !taken)
                tags[t].insert({*newKey, recno});
        }
    }
    void rebuild(std::size_t t, const Table& table) {
        tags[t].clear();
        // Scanning in record order makes the lowest record number win each UNIQUE key.
        for (std::uint32_t r = 1; r <= table.rows.size(); ++r) {
            const auto key = keyOf(t, table.rows[r - 1]);
            const bool taken = t == 1 && key &&
                               std::any_of(tags[t].begin(), tags[t].end(),
                                           [&](const auto& e) { return e.first == *key; });
            if (key && !taken)
                tags[t].insert({*key, r});
        }
    }
};

void check(NsxFile& index, const Model& model) {
    const auto report = index.verify();
    // Checked after every batch, so unusedPages must stay 0 after any mix of the steps in run.
    ASSERT_EQ(report.unusedPages, 0u);
    for (std::size_t t = 0; t < specs().size(); ++t) {
        NsxTag* tag = index.findTag(specs()[t].name);
        ASSERT_NE(tag, nullptr);
        std::vector<std::pair<std::string, std::uint32_t>> walked;
        for (auto e = tag->first(); e; e = tag->next(*e))
            walked.push_back({e->key, e->recno});
        std::vector<std::pair<std::string, std::uint32_t>> expected(model.tags[t].begin(),
                                                                    model.tags[t].end());
        // Reversing the whole set also reverses record numbers among equal keys, so a DESCENDING
        // tag is expected to list them in falling record order.
        if (tag->descending())
            std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(walked, expected) << tag->tagName();
    }
}

// Runs `steps` random steps; the file's bytes after closing go to `bytes`.
void run(unsigned seed, int steps, bool writeBack, std::string& bytes) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (writeBack ? ", write-back" : ""));
    std::mt19937 rng(seed);
    // Both bounds are inclusive.
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const auto randomRecord = [&] {
        std::string r(kRecordLength, ' ');
        const int len = pick(1, 8);
        for (int i = 0; i < len; ++i)
            r[1 + static_cast<std::size_t>(i)] =
                static_cast<char>('A' + pick(0, pick(0, 1) ? 2 : 25));
        // CODE takes 40 values, so the UNIQUE tag meets collisions often. Byte 0, the flag byte,
        // stays blank.
        r[9] = static_cast<char>('0' + pick(0, 9));
        r[10] = static_cast<char>('0' + pick(0, 3));
        r[11] = pick(0, 1) ? 'Y' : 'N';
        return r;
    };
    const Fields keys;
    MemoryFileSystem fs;
    Table table;
    Model model;
    IndexFileOptions options;
    options.writeBack = writeBack;
    auto index = NsxFile::create(fs.create("f.nsx", OpenMode::ReadWrite), keys, options);
    // Tags are created on an empty table, so every key arrives through recordWritten.
    for (const auto& s : specs())
        index->createTag(s, table);
    for (int step = 1; step <= steps; ++step) {
        const int what = pick(0, 99);
        // The mix is 45% appends, always used while there are no rows, and 52% overwrites. The
        // last 3% go one each to re-creating one tag, rebuilding all tags and reopening.
        if (what < 45 || table.rows.empty()) {
            table.rows.push_back(randomRecord());
            const auto recno = static_cast<std::uint32_t>(table.rows.size());
            index->recordWritten(recno, {}, table.rows.back());
            model.write(recno, {}, table.rows.back());
        } else if (what < 97) {
            const auto recno =
                static_cast<std::uint32_t>(pick(1, static_cast<int>(table.rows.size())));
            const std::string before = table.rows[recno - 1];
            table.rows[recno - 1] = randomRecord();
            index->recordWritten(recno, before, table.rows[recno - 1]);
            model.write(recno, before, table.rows[recno - 1]);
        } else if (what < 98) {
            const std::size_t t = static_cast<std::size_t>(pick(0, 3));
            index->deleteTag(specs()[t].name);
            index->createTag(specs()[t], table);
            model.rebuild(t, table);
        } else if (what < 99) {
            index->rebuild(table);
            for (std::size_t t = 0; t < specs().size(); ++t)
                model.rebuild(t, table);
        } else {
            // The old opener is closed before the new one reads the same file.
            index.reset();
            index = NsxFile::open(fs.open("f.nsx", OpenMode::ReadWrite), keys, options);
        }
        // Checks run every 250 steps and once more after the last step.
        if (step % 250 == 0) {
            ASSERT_NO_FATAL_FAILURE(check(*index, model));
        }
    }
    ASSERT_NO_FATAL_FAILURE(check(*index, model));
    // The bytes are taken only after closing, so pages that were held back are included.
    index.reset();
    bytes = fs.contents("f.nsx");
}

// Each seed runs twice with the same random sequence: once writing pages at once and once with
// write-back. The two files must then match byte for byte.
TEST(NsxFileRandom, WritesTagsRebuildsReopens) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::string direct, held;
        ASSERT_NO_FATAL_FAILURE(run(seed, 1500, false, direct));
        ASSERT_NO_FATAL_FAILURE(run(seed, 1500, true, held));
        EXPECT_TRUE(direct == held) << "seed " << seed << ": held-back pages left other bytes";
    }
}

TEST(NsxFileRandom, WritesTagsRebuildsReopens_Long) {
    for (unsigned seed = 100; seed < 104; ++seed) {
        std::string bytes;
        // Write-back is on for the even seeds, 100 and 102; this test makes no byte comparison.
        ASSERT_NO_FATAL_FAILURE(run(seed, 12000, seed % 2 == 0, bytes));
    }
}

}  // namespace
}  // namespace xbase::nsx
