// Key bytes compare in value order: the documented examples, and order across signs.

#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase/index/key_encoding.h"

#include "../test_bytes.h"

namespace xbase {
namespace {

using test_bytes::hex;

// Each key is the IEEE 754 bit pattern with the sign bit set for positives and every bit inverted
// for negatives: 1.0 is 3FF0… and becomes BFF0…, while -1.0 becomes 400F…. Both zeros share 8000….
TEST(KeyEncoding, NumbersGiveTheDocumentedBytes) {
    const std::pair<double, const char*> cases[] = {
        {0, "8000000000000000"},  {-0.0, "8000000000000000"},   {1, "BFF0000000000000"},
        {2, "C000000000000000"},  {22, "C036000000000000"},     {100.5, "C059200000000000"},
        {-1, "400FFFFFFFFFFFFF"}, {-100.5, "3FA6DFFFFFFFFFFF"}, {-1234.5, "3F6CB5FFFFFFFFFF"},
    };
    for (const auto& [value, bytes] : cases) {
        EXPECT_EQ(hex(encodeNumberKey(value)), bytes) << value;
        // Both zeros decode to the shared zero pattern, so the expected value is written as plain
        // 0 for them.
        EXPECT_EQ(decodeNumberKey(encodeNumberKey(value)), value == 0 ? 0 : value);
    }
}

TEST(KeyEncoding, DatesAreJulianDayNumbers) {
    EXPECT_EQ(hex(encodeDateKey(Date::fromYmd(1996, 7, 4))), "C142B1AE80000000");
    EXPECT_EQ(hex(encodeDateKey(Date::fromYmd(2024, 1, 1))), "C142C54B80000000");
    // The empty date gets the same key as the number 0.
    EXPECT_EQ(hex(encodeDateKey(Date())), "8000000000000000");
}

// Adjacent pairs are compared as byte strings, covering the crossing from negatives through zero
// to positives and both extremes.
TEST(KeyEncoding, ByteOrderIsValueOrder) {
    const double values[] = {-1e300, -1234.5, -1, -0.001, 0, 1e-300, 0.5, 1, 2, 99999.99, 1e300};
    for (std::size_t i = 1; i < std::size(values); ++i) {
        EXPECT_LT(encodeNumberKey(values[i - 1]), encodeNumberKey(values[i])) << values[i];
    }
}

// Character values are padded with spaces or cut to the key length, logicals take one byte,
// numbers become the 8-byte number key, and a value whose type differs from the tag's throws.
TEST(KeyEncoding, ValuesFitTheTagsKey) {
    EXPECT_EQ(encodeKeyValue(Value::character("AB"), 'C', 4), "AB  ");
    EXPECT_EQ(encodeKeyValue(Value::character("ABCDEF"), 'C', 4), "ABCD");
    EXPECT_EQ(encodeKeyValue(Value::logical(true), 'L', 1), "T");
    EXPECT_EQ(encodeKeyValue(Value::number(2), 'N', 8), encodeNumberKey(2));
    EXPECT_THROW(encodeKeyValue(Value::number(2), 'C', 8), Error);
}

}  // namespace
}  // namespace xbase
