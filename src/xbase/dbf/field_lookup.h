#pragma once
// A table's field numbers by name, for lookups made for every field of every record a caller
// reads or writes. A name (at most 11 bytes in a DBF header) is compared as two 64-bit words of
// its upper-case bytes in a small open-addressed table, so a lookup makes no string, hashes no
// bytes one by one and compares no strings.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace xbase {

class FieldLookup {
  public:
    // `names` in field order; field numbers start at 1. A repeated name keeps its first field.
    template <typename Names>
    void assign(const Names& names) {
        std::size_t size = 16;
        while (size < 2 * names.size())
            size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        int number = 0;
        for (const auto& name : names) {
            ++number;
            Key key;
            if (!keyOf(name, key))
                continue;
            for (std::size_t i = hashOf(key) & mask_;; i = (i + 1) & mask_) {
                if (slots_[i].number == 0) {
                    slots_[i] = Slot{key, number};
                    break;
                }
                if (slots_[i].key == key)
                    break;
            }
        }
    }

    // The field number of `name` (any case), 0 when the table has no such field.
    int find(std::string_view name) const {
        Key key;
        if (slots_.empty() || !keyOf(name, key))
            return 0;
        for (std::size_t i = hashOf(key) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i].number == 0)
                return 0;
            if (slots_[i].key[0] == key[0] && slots_[i].key[1] == key[1])
                return slots_[i].number;
        }
    }

  private:
    using Key = std::array<std::uint64_t, 2>;
    struct Slot {
        Key key{};
        int number = 0;
    };

    // The upper-case bytes of `name`, zero-padded to 16; false for a name too long to be one.
    static bool keyOf(std::string_view name, Key& key) {
        if (name.empty() || name.size() > 15)
            return false;
        char bytes[16] = {};
        std::memcpy(bytes, name.data(), name.size());
        std::memcpy(key.data(), bytes, sizeof bytes);
        key[0] = upperAscii(key[0]);
        key[1] = upperAscii(key[1]);
        return true;
    }
    // Eight bytes at once: every byte 'a'..'z' loses its 0x20 bit, every other byte stays.
    static std::uint64_t upperAscii(std::uint64_t x) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        const std::uint64_t low7 = x & ~kHigh;
        const std::uint64_t fromA = low7 + kOnes * (0x80 - 'a');      // high bit: byte >= 'a'
        const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);  // high bit: byte > 'z'
        const std::uint64_t lower = fromA & ~pastZ & ~x & kHigh;
        return x ^ (lower >> 2);
    }
    static std::size_t hashOf(const Key& key) {
        const std::uint64_t h = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace xbase
