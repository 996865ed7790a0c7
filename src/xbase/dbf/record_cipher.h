#pragma once
// The SIx record cipher of password-protected tables (version byte low nibble 6). Only record
// data is encrypted: the header, the field descriptors, index files and memo files stay plain.
//
// An encrypted record starts with 'E' (active) or 'D' (deleted) instead of ' ' or '*'; the
// other bytes are enciphered with a key stream that restarts for every record. The working key
// is the password's first eight bytes (NUL-padded) enciphered under themselves. The cipher has
// no check value: a wrong password gives other bytes, never an error, so callers must check
// what they read against something they know (a key found in a plain index, say).
//
// A value type; the working key is all it holds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

class RecordCipher {
  public:
    explicit RecordCipher(std::string_view password);

    // A record as stored (status byte and enciphered data) to the plain record (' ' or '*'
    // status). A record whose status byte is not 'E' or 'D' was stored plain and stays as it is.
    void decode(std::string& record) const;
    // A plain record to the stored form: 'E' or 'D' status, data enciphered.
    void encode(std::string& record) const;

  private:
    using Key = std::array<std::uint8_t, 8>;
    static void encipher(const Key& key, char* data, std::size_t size);
    static void decipher(const Key& key, char* data, std::size_t size);

    Key key_{};
};

}  // namespace xbase
