#include "kvo/acquisition/string_decoder.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

// Worked by hand: key 0x1234; 'A'^0x12 = 0x53; key = (0x1234+0x53)*3+7 = 0x379C; 'B'^0x37 = 0x75.
constexpr DecoderKey kSmallKey{0x1234, 3, 7};
// Every step wraps the 16-bit key: (0xFFFF+0xFF)*0xFFFF+0xFFFF = 0xFF01 (mod 2^16).
constexpr DecoderKey kWrappingKey{0xFFFF, 0xFFFF, 0xFFFF};

TEST(StringDecoder, DecodesHandWorkedValues) {
    EXPECT_EQ(decodeString("5375", kSmallKey), "AB");
    EXPECT_EQ(decodeString("FFFF", kWrappingKey), std::string("\0\0", 2));
    EXPECT_EQ(encodeString("AB", kSmallKey), "5375");
}

TEST(StringDecoder, LowerCaseDigitsAreAccepted) {
    const std::string upper = encodeString("host;user", kSmallKey);
    std::string lower = upper;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(decodeString(lower, kSmallKey), "host;user");
}

TEST(StringDecoder, InvalidTextDecodesToNothing) {
    for (const char* bad : {"5G", "537", " 5375", "53 75", "zz", "5375\n"})
        EXPECT_EQ(decodeString(bad, kSmallKey), "") << bad;
    EXPECT_EQ(decodeString("", kSmallKey), "");
}

TEST(StringDecoder, RoundTripsUtf8UnderOtherKeys) {
    const std::string plain = "Geslo-čšž;ftp.example;uporabnik;990;/root";
    for (const DecoderKey key : {kSmallKey, kWrappingKey, DecoderKey{0x5EED, 0x4E35, 0x1B3}}) {
        const std::string encoded = encodeString(plain, key);
        EXPECT_EQ(encoded.size(), plain.size() * 2);
        EXPECT_EQ(decodeString(encoded, key), plain);
    }
    // The key matters: another seed gives other text.
    EXPECT_NE(decodeString(encodeString(plain, kSmallKey), DecoderKey{0x1235, 3, 7}), plain);
}

}  // namespace
}  // namespace kvo
