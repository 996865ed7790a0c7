/*
 * Turns hexadecimal text into bytes and back under a three-number key, with one running-key rule
 * shared by both directions.
 */
#include "kvo/acquisition/string_decoder.h"

namespace kvo {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character, a blank included, makes the whole text invalid.
    return -1;
}

std::uint16_t nextKey(std::uint16_t key, std::uint8_t encoded, const DecoderKey& k) {
    // Both functions advance the key by the encoded byte, not the plain one, which is what lets
    // decodeString undo encodeString.
    return static_cast<std::uint16_t>((key + encoded) * k.multiplier + k.addend);
}

}  // namespace

std::string decodeString(std::string_view hexText, const DecoderKey& key) {
    if (hexText.size() % 2 != 0)
        return {};
    std::string out;
    out.reserve(hexText.size() / 2);
    std::uint16_t running = key.seed;
    for (std::size_t i = 0; i < hexText.size(); i += 2) {
        const int high = hexDigit(hexText[i]);
        const int low = hexDigit(hexText[i + 1]);
        // An invalid pair discards everything decoded so far, so no partial text is ever returned.
        if (high < 0 || low < 0)
            return {};
        const auto encoded = static_cast<std::uint8_t>(high * 16 + low);
        // Only the running key's high byte is used: with running at 0x1234, the encoded byte 0x4A
        // gives 0x4A ^ 0x12 = 0x58.
        out.push_back(static_cast<char>(encoded ^ (running >> 8)));
        running = nextKey(running, encoded, key);
    }
    return out;
}

std::string encodeString(std::string_view plain, const DecoderKey& key) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(plain.size() * 2);
    std::uint16_t running = key.seed;
    for (char c : plain) {
        const auto encoded =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (running >> 8));
        out.push_back(kDigits[encoded >> 4]);
        out.push_back(kDigits[encoded & 0x0F]);
        running = nextKey(running, encoded, key);
    }
    return out;
}

}  // namespace kvo
