// Index keys and FOR conditions of the reference index files, recomputed by our evaluator from
// the reference tables: every key must come out byte for byte as the other engine wrote it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/expr/expression.h"

#include "../test_bytes.h"

namespace xbase {
namespace {

// KVO_TEST_DATA_DIR is supplied by the build; every table and its JSON listing are read from this
// directory.
const std::string kDir = std::string(KVO_TEST_DATA_DIR) + "/xbase/cdx/";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads n bytes at `at` as a little-endian unsigned, taking the highest byte first, e.g. bytes 10
// 27 with n = 2 give 0x2710 = 10000.
unsigned le(const std::string& b, std::size_t at, int n) {
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Just enough of a DBF reader to hand raw records to the evaluator.
class DbfTable : public FieldLayout {
  public:
    // Takes the record count from bytes 4 to 7, the header length from bytes 8 and 9 and the
    // record length from bytes 10 and 11, then reads 32-byte field descriptors from byte 32 until
    // a 0x0D byte; field offsets start at 1 to skip the deletion byte.
    explicit DbfTable(const std::string& name)
        : alias_(name), bytes_(readFile(kDir + name + ".DBF")) {
        count_ = le(bytes_, 4, 4);
        headerLength_ = le(bytes_, 8, 2);
        recordLength_ = le(bytes_, 10, 2);
        int offset = 1;
        for (std::size_t at = 32; bytes_[at] != '\x0D'; at += 32) {
            FieldInfo f;
            f.name = std::string(bytes_.c_str() + at, strnlen(bytes_.c_str() + at, 11));
            f.type = bytes_[at + 11];
            f.length = static_cast<unsigned char>(bytes_[at + 16]);
            f.decimals = static_cast<unsigned char>(bytes_[at + 17]);
            f.offset = offset;
            offset += f.length;
            fields_.push_back(f);
        }
    }
    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::string alias() const override { return alias_; }
    CodePage codePage() const override { return CodePage::Cp852; }
    unsigned count() const { return count_; }
    // Record numbers start at 1, so record 3 starts at headerLength + 2 * recordLength.
    std::string_view record(unsigned recno) const {
        return std::string_view(bytes_).substr(headerLength_ + (recno - 1) * recordLength_,
                                               recordLength_);
    }

  private:
    std::string alias_;
    std::string bytes_;
    std::vector<FieldInfo> fields_;
    unsigned count_ = 0, headerLength_ = 0, recordLength_ = 0;
};

// Holds a view into the table's bytes, so the table must outlive the record; memo fields always
// read as empty.
class DbfRecord : public RecordView {
  public:
    DbfRecord(const DbfTable& t, unsigned recno) : bytes_(t.record(recno)), recno_(recno) {}
    std::string_view recordBytes() const override { return bytes_; }
    std::string memoText(int) const override { return {}; }
    std::uint32_t recordNumber() const override { return recno_; }

  private:
    std::string_view bytes_;
    unsigned recno_;
};

// One index tag from the JSON listing: its key and FOR texts, key type, key length, key count and
// the keys listed per record.
struct Tag {
    std::string name, key, forText;
    char type = 'C';
    int length = 0;
    unsigned count = 0;
    std::vector<std::pair<unsigned, std::string>> keys;  // record number, key bytes in hex
};

// Reads the JSON line by line, not as a document: a tag header must fit on one line with name, key
// and for in that order, and each later line starting with '[' is a key for the most recent tag.
std::vector<Tag> readTags(const std::string& table) {
    std::istringstream in(readFile(kDir + table + ".json"));
    static const std::regex tagLine(
        R"re("name": "(\w+)", "key": "([^"]*)", "for": "([^"]*)".*"key_type": "(\w)", "key_length": (\d+).*"key_count": (\d+))re");
    std::vector<Tag> tags;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // Key lines look like `[12, "41422020"],`; they are many, so no regex for them.
        const auto open = line.find_first_not_of(' ');
        if (!tags.empty() && open != std::string::npos && line[open] == '[') {
            const auto quote = line.find('"');
            const auto end = line.find('"', quote + 1);
            // stoul stops at the comma, so it reads just the record number; the key text is
            // whatever lies between the first two quotes.
            tags.back().keys.emplace_back(static_cast<unsigned>(std::stoul(line.substr(open + 1))),
                                          line.substr(quote + 1, end - quote - 1));
        } else if (line.find("\"key_type\"") != std::string::npos &&
                   std::regex_search(line, m, tagLine)) {
            Tag t;
            t.name = m[1];
            t.key = m[2];
            t.forText = m[3];
            t.type = m[4].str()[0];
            t.length = std::stoi(m[5]);
            t.count = static_cast<unsigned>(std::stoul(m[6]));
            tags.push_back(std::move(t));
        }
    }
    return tags;
}

using test_bytes::hex;

// Numeric and date keys: a big-endian double whose sign bit is set for values >= 0 and whose
// bits are all inverted for negative values.
double decodeNumberKey(const std::string& hexKey) {
    // A set top bit marks a non-negative value and is cleared; otherwise every bit is inverted,
    // e.g. 1.0 is stored as BFF0000000000000 and decodes back to 3FF0000000000000.
    std::uint64_t bits = std::stoull(hexKey, nullptr, 16);
    bits = (bits >> 63) ? bits & ~(std::uint64_t{1} << 63) : ~bits;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

class ReferenceKeysTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceKeysTest, EveryKeyAndForConditionMatches) {
    const DbfTable table(GetParam());
    const auto tags = readTags(GetParam());
    ASSERT_FALSE(tags.empty());
    for (const Tag& tag : tags) {
        SCOPED_TRACE(tag.name + ": " + tag.key);
        // The key is compiled against the table's own field layout, so field names and code page
        // come from the DBF header.
        const Expression key = Expression::compile(tag.key, table);
        ASSERT_EQ(key.resultType(), tag.type);
        if (tag.type == 'C') {
            EXPECT_EQ(key.resultLength(), tag.length);
        }

        // Collects the record numbers that carry a key, to compare later with the records the FOR
        // condition selects.
        std::set<unsigned> expected;
        std::string buffer;
        for (const auto& [recno, keyHex] : tag.keys) {
            expected.insert(recno);
            const DbfRecord record(table, recno);
            if (tag.type == 'C') {
                // The text is copied so it can be padded with spaces to the tag's key length
                // before its hex is compared.
                std::string k(key.evaluateText(record, buffer));
                k.resize(static_cast<std::size_t>(tag.length), ' ');
                ASSERT_EQ(hex(k), keyHex) << "record " << recno;
            } else if (tag.type == 'N') {
                ASSERT_EQ(key.evaluate(record).asNumber().value, decodeNumberKey(keyHex))
                    << "record " << recno;
            } else {
                // Date keys are stored as the Julian day number, so the evaluated date is compared
                // as a double.
                ASSERT_EQ(static_cast<double>(key.evaluate(record).asDate().julian()),
                          decodeNumberKey(keyHex))
                    << "record " << recno;
            }
        }
        // For tags with a FOR text, every record in the table is tested, and the records that pass
        // must be exactly those that carry a key, in both number and identity.
        if (!tag.forText.empty()) {
            const Expression condition = Expression::compile(tag.forText, table);
            std::set<unsigned> qualifying;
            for (unsigned recno = 1; recno <= table.count(); ++recno) {
                if (condition.test(DbfRecord(table, recno)))
                    qualifying.insert(recno);
            }
            EXPECT_EQ(qualifying.size(), tag.count);
            EXPECT_EQ(qualifying, expected);
        }
    }
}

// One test instance for each reference table, each with a .DBF file and a .json tag listing in
// kDir.
INSTANTIATE_TEST_SUITE_P(Tables, ReferenceKeysTest,
                         ::testing::Values("POPA", "RACN", "RACP", "KNZR", "KVOKONV", "EMPTY",
                                           "ONEREC"));

}  // namespace
}  // namespace xbase
