// Signatures: the hashing rules on small hand-checked texts, then every entry of both reference
// files recomputed from its text.

#include <gtest/gtest.h>

#include <map>

#include "hsx_fixture.h"
#include "xbase/fts/hsx_header.h"
#include "xbase/fts/signature.h"

namespace xbase::fts {
namespace {

using test::HsxFixture;

// Builds signature rules from the four header fields the reference manifests store.
SignatureRules rulesOf(int size, bool ignoreCase, int filter, bool letters) {
    SignatureRules r;
    r.entrySize = size;
    r.ignoreCase = ignoreCase;
    r.filterType = filter;
    r.hashLetters = letters;
    return r;
}

// Keeps only the non-zero bytes, keyed by byte index, so an expectation lists just the bits a text
// sets.
std::map<int, int> nonZero(const Signature& s) {
    std::map<int, int> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0)
            out[static_cast<int>(i)] = s[i];
    return out;
}

// Bits count from the top bit of byte 0: bit 9 is byte 1, value 0x40.
std::map<int, int> bitAt(unsigned bit) {
    return {{static_cast<int>(bit / 8), 0x80 >> (bit % 8)}};
}

struct SigCase {
    const char* what;
    std::string text;
    SignatureRules rules;
    std::map<int, int> expected;  // byte index -> value, all other bytes zero
};

TEST(HsxSignature, HashingRules) {
    const auto table32 = rulesOf(32, true, 1, true);
    // Worked case for "lower case hashed as is": 97 + 78*98 = 7741, and 7741 % 255 = 91, which is
    // byte 11, value 0x10. A 64-byte file takes the formula modulo 511 instead of 255.
    const std::vector<SigCase> cases = {
        {"letter table", "AB", table32, {{12, 0x02}}},
        {"ASCII case folded", "ab", table32, {{12, 0x02}}},
        {"overlapping pairs", "ABC", table32, {{0, 0x01}, {12, 0x02}}},
        {"formula for a digit pair", "A1", table32, {{7, 0x02}}},
        {"digits", "12", table32, {{15, 0x08}}},
        {"16-byte entries skip the table", "AB", rulesOf(16, true, 1, false), {{0, 0x02}}},
        {"case-sensitive 32 skips the table", "AB", rulesOf(32, false, 1, false), {{14, 0x40}}},
        {"lower case hashed as is", "ab", rulesOf(32, false, 1, false),
         bitAt((97 + 78 * 98) % 255)},
        {"one byte sets nothing", "A", table32, {}},
        {"empty text", "", table32, {}},
        {"pairs with a space set nothing", "A B", table32, {}},
        {"repeated words add nothing", "ABAB", table32, nonZero(computeSignature("ABA", table32))},
        // Filter 1 drops the top bit after folding: CP852 'Š' E6 hashes as 'f', 'č' 9F as a
        // control byte and so as a space.
        {"filter 1 drops the top bit",
         "\xE6"
         "A",
         table32, bitAt((0x66 + 78 * 0x41) % 255)},
        {"filter 1 control byte is a space",
         "\x9F"
         "A",
         table32,
         {}},
        {"filter 1 DEL is a space",
         "\x7F"
         "A",
         table32,
         {}},
        {"filter 2 keeps high bytes",
         "\xE6"
         "A",
         rulesOf(64, false, 2, false), bitAt((0xE6 + 78 * 0x41) % 511)},
        {"filter 2 keeps control bytes",
         "\x01"
         "A",
         rulesOf(64, false, 2, false), bitAt((0x01 + 78 * 0x41) % 511)},
        {"formula result 0 becomes bit 1", std::string("\x31\x01", 2), rulesOf(16, false, 2, false),
         bitAt(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Signature sig = computeSignature(c.text, c.rules);
        // Every signature is exactly entrySize bytes long, whatever the text length.
        EXPECT_EQ(sig.size(), static_cast<std::size_t>(c.rules.entrySize));
        EXPECT_EQ(nonZero(sig), c.expected);
        // Hashing never sets the top bit of byte 0, so a live entry cannot look deleted.
        EXPECT_EQ(sig[0] & 0x80, 0) << "bit 0 is the deleted mark";
    }
}

TEST(HsxSignature, Filter3FoldsWithTheCodePageTable) {
    auto rules = rulesOf(32, true, 3, false);
    rules.upper = SignatureRules::asciiUpper();
    // Folding comes only from the rules' upper table. With this one change, š hashes as Š while
    // case is ignored.
    rules.upper[0xE7] = 0xE6;  // CP852 š -> Š
    EXPECT_EQ(computeSignature("\xE7Z", rules), computeSignature("\xE6Z", rules));
    // Upper-case letters go through the formula, never the letter table, even at 32 bytes.
    EXPECT_EQ(nonZero(computeSignature("AB", rules)), bitAt((65 + 78 * 66) % 255));
    // Case-sensitive filter 3 keeps the byte.
    rules.ignoreCase = false;
    // Without case folding, filter 3 hashes the two bytes as they are, so the signatures differ.
    EXPECT_NE(computeSignature("\xE7Z", rules), computeSignature("\xE6Z", rules));
}

TEST(HsxSignature, NewFileParameters) {
    struct Case {
        int keySize;
        bool ignoreCase;
        int filter;
        std::uint32_t size;
        int storedFilter;
        bool letters;
    };
    // Key sizes 1, 2 and 3 give 16, 32 and 64 bytes, and sizes 0 and 7 fall back to 32. Filter 9
    // is stored as 1. In these cases letters are on only with 32 bytes, case ignored and a filter
    // other than 3.
    const Case cases[] = {
        {1, true, 1, 16, 1, false},  {2, true, 1, 32, 1, true},  {3, true, 1, 64, 1, false},
        {2, false, 1, 32, 1, false}, {2, true, 3, 32, 3, false}, {0, true, 2, 32, 2, true},
        {7, true, 9, 32, 1, true},
    };
    for (const auto& c : cases) {
        const HsxHeader h = newHeader(c.keySize, c.ignoreCase, c.filter);
        EXPECT_EQ(h.entrySize, c.size) << c.keySize;
        EXPECT_EQ(h.filterType, c.storedFilter) << c.filter;
        EXPECT_EQ(h.hashLetters, c.letters) << c.keySize << " " << c.filter;
    }
}

TEST(HsxSignature, EveryReferenceEntryEqualsItsText) {
    for (const auto& name : test::hsxFixtureNames()) {
        SCOPED_TRACE(name);
        const HsxFixture f = test::loadHsxFixture(name);
        const auto rules = rulesOf(
            f.header.at("entry_size").get<int>(), f.header.at("ignore_case").get<int>() == 1,
            f.header.at("filter_type").get<int>(), f.header.at("hash_letters").get<int>() == 1);
        // The count check stops the test before a short manifest would let the loop pass on too
        // few entries.
        ASSERT_EQ(f.entries.size(), 300u);
        for (const auto& e : f.entries) {
            Signature sig = computeSignature(e.text, rules);
            if (e.deleted)
                sig[0] |= 0x80;
            EXPECT_EQ(sig, e.bytes) << "entry " << e.number;
        }
    }
}

}  // namespace
}  // namespace xbase::fts
