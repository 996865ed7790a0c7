/*
 * Implements the record cipher declared in record_cipher.h. For each record a KeyStream is built
 * from the eight-byte key; each byte after the status byte is rotated right and then has a stream
 * byte added to it. Decipher runs the same stream, subtracts and then rotates left. The
 * constructor turns the password into the working key once, so encode and decode read only key_.
 * The stream restarts on every call, so records can be coded one at a time in any order.
 */
#include "xbase/dbf/record_cipher.h"

namespace xbase {

namespace {

constexpr std::uint32_t kStep = 0x278DDE6D;

// Rotates the 32-bit state by 16 bits; for example 0x12345678 becomes 0x56781234.
std::uint32_t swapHalves(std::uint32_t s) {
    return (s << 16) | (s >> 16);
}

std::uint8_t rotateRight(std::uint8_t b, unsigned n) {
    // n comes from rotation(), so it is 0..7; the byte is promoted to int before the shift and the
    // cast keeps the low eight bits.
    return static_cast<std::uint8_t>(n == 0 ? b : (b >> n) | (b << (8 - n)));
}

std::uint8_t rotateLeft(std::uint8_t b, unsigned n) {
    return static_cast<std::uint8_t>(n == 0 ? b : (b << n) | (b >> (8 - n)));
}

// The key stream of one record: a 16-bit value per byte, whose low three bits rotate the byte
// and whose low eight bits are added to it.
class KeyStream {
  public:
    // Seven words are taken from overlapping pairs of key bytes, with byte i low and byte i+1
    // high; for example bytes 0x41, 0x42 give word 0x4241.
    explicit KeyStream(const std::array<std::uint8_t, 8>& key) {
        for (std::size_t i = 0; i < words_.size(); ++i)
            words_[i] = static_cast<std::uint16_t>(key[i] | (key[i + 1] << 8));
        // Folds the words into the state; the low bit is then set, and the first value is the
        // state's low 16 bits, taken before the halves are swapped.
        for (const std::uint16_t w : words_)
            state_ = swapHalves(state_) * 17u + w;
        state_ |= 1u;
        value_ = static_cast<std::uint16_t>(state_);
        state_ = swapHalves(state_);
    }

    unsigned rotation() const { return value_ & 7u; }
    std::uint8_t addend() const { return static_cast<std::uint8_t>(value_); }

    void advance() {
        state_ *= kStep;
        // The next value is the high half of the state with its low bit set, plus the next key
        // word, kept to 16 bits; next_ cycles through the seven words.
        value_ = static_cast<std::uint16_t>(((state_ >> 16) | 1u) + words_[next_]);
        next_ = (next_ + 1) % words_.size();
    }

  private:
    std::array<std::uint16_t, 7> words_{};
    std::uint32_t state_ = 0;
    std::uint16_t value_ = 0;
    std::size_t next_ = 0;
};

}  // namespace

// Only the first eight password bytes are used; a shorter password leaves the rest of key_ zero.
RecordCipher::RecordCipher(std::string_view password) {
    for (std::size_t i = 0; i < key_.size() && i < password.size(); ++i)
        key_[i] = static_cast<std::uint8_t>(password[i]);
    // seed holds the plain bytes, so the working key is the password enciphered under itself.
    const Key seed = key_;
    encipher(seed, reinterpret_cast<char*>(key_.data()), key_.size());
}

// Byte i uses stream value i, because the stream advances once per byte after that byte is used.
void RecordCipher::encipher(const Key& key, char* data, std::size_t size) {
    KeyStream stream(key);
    for (std::size_t i = 0; i < size; ++i) {
        const auto p = static_cast<std::uint8_t>(data[i]);
        data[i] = static_cast<char>(rotateRight(p, stream.rotation()) + stream.addend());
        stream.advance();
    }
}

void RecordCipher::decipher(const Key& key, char* data, std::size_t size) {
    KeyStream stream(key);
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<std::uint8_t>(data[i]);
        // Undoes encipher in reverse order: subtracts the addend modulo 256, then rotates left by
        // the same count.
        data[i] = static_cast<char>(
            rotateLeft(static_cast<std::uint8_t>(c - stream.addend()), stream.rotation()));
        stream.advance();
    }
}

void RecordCipher::decode(std::string& record) const {
    // An empty record, or one whose status byte is not 'E' or 'D', is left as stored.
    if (record.empty() || (record[0] != 'E' && record[0] != 'D'))
        return;
    record[0] = record[0] == 'D' ? '*' : ' ';
    // The status byte itself is never enciphered; only the bytes from index 1 on are.
    decipher(key_, record.data() + 1, record.size() - 1);
}

void RecordCipher::encode(std::string& record) const {
    if (record.empty())
        return;
    // Any status byte other than '*' becomes 'E'.
    record[0] = record[0] == '*' ? 'D' : 'E';
    encipher(key_, record.data() + 1, record.size() - 1);
}

}  // namespace xbase
