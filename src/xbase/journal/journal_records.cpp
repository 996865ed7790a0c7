/*
 * Encodes journal and link files as bytes and parses them back, in the layout described in
 * journal_records.h. Each encoder frames its payload as a type byte, a 4-byte length, the payload
 * and a CRC-32 seeded with the transaction's salt, written by the little-endian put helper.
 * parseJournal walks the same frames with get and stops at the first one that is short, fails its
 * CRC, has an unknown type or is malformed. Link files carry only a path and an unsalted CRC.
 */
#include "xbase/journal/journal_records.h"

#include "xbase/journal/crc32.h"

namespace xbase::journal {

namespace {

enum : std::uint8_t { kFile = 1, kImage = 2, kLink = 3 };

// Writes the low `bytes` bytes of value, least significant first; higher bytes are dropped, e.g.
// put(out, 0x1234, 1) appends only 0x34.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must make sure at + bytes lies within `in`.
std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)])}
                 << (8 * i);
    return value;
}

// Nine bytes of framing: type (1), length (4) and CRC (4), the CRC covering everything appended
// before it.
std::string record(std::uint8_t type, std::string_view payload, std::uint32_t salt) {
    std::string out;
    out.reserve(payload.size() + 9);
    out.push_back(static_cast<char>(type));
    put(out, payload.size(), 4);
    out.append(payload);
    put(out, crc32(out, salt), 4);
    return out;
}

void putPath(std::string& out, std::string_view path) {
    put(out, path.size(), 2);
    out.append(path.substr(0, 0xFFFF));
}

// A path field at `at` of `payload`, or nothing when it does not fit.
std::optional<std::string> getPath(std::string_view payload, std::size_t at) {
    if (payload.size() < at + 2)
        return std::nullopt;
    const auto length = static_cast<std::size_t>(get(payload, at, 2));
    // The path must end the payload exactly, e.g. at 9 with a 5-byte path needs a 16-byte payload;
    // trailing bytes reject the record.
    if (payload.size() != at + 2 + length)
        return std::nullopt;
    return std::string(payload.substr(at + 2, length));
}

}  // namespace

std::string encodeHeader(std::uint32_t salt) {
    std::string out(kJournalMagic);
    put(out, salt, 4);
    return out;
}

std::string encodeFile(const FileEntry& entry, std::uint32_t salt) {
    std::string payload;
    payload.push_back(entry.created ? 1 : 0);
    put(payload, entry.originalSize, 8);
    putPath(payload, entry.path);
    return record(kFile, payload, salt);
}

std::string encodeImage(std::uint32_t file, std::uint64_t offset, std::string_view bytes,
                        std::uint32_t salt) {
    std::string out;
    appendImage(out, file, offset, bytes, salt);
    return out;
}

// Builds the record in place: start marks where it begins in `out`, so the CRC covers only this
// record. The length counts the 12 bytes of file number and offset along with the image bytes.
void appendImage(std::string& out, std::uint32_t file, std::uint64_t offset, std::string_view bytes,
                 std::uint32_t salt) {
    const std::size_t start = out.size();
    out.push_back(static_cast<char>(kImage));
    put(out, bytes.size() + 12, 4);
    put(out, file, 4);
    put(out, offset, 8);
    out.append(bytes);
    put(out, crc32(std::string_view(out).substr(start), salt), 4);
}

std::string encodeLink(std::string_view path, std::uint32_t salt) {
    std::string payload;
    putPath(payload, path);
    return record(kLink, payload, salt);
}

// No salt and no record framing: the CRC covers the path alone, seeded with 0, as parseLinkFile
// checks.
std::string encodeLinkFile(std::string_view journalPath) {
    std::string out(kLinkMagic);
    putPath(out, journalPath);
    put(out, crc32(journalPath), 4);
    return out;
}

std::optional<Journal> parseJournal(std::string_view bytes) {
    std::uint32_t salt = 0;
    std::size_t at = kJournalMagic.size();
    // Both magics are 8 bytes, so a first-version journal starts its records at the same place,
    // with salt 0.
    if (bytes.substr(0, kJournalMagic.size()) == kJournalMagic) {
        // A header cut short before its salt gives an empty journal, not nothing.
        if (bytes.size() < at + 4)
            return Journal{};
        salt = static_cast<std::uint32_t>(get(bytes, at, 4));
        at += 4;
    } else if (bytes.substr(0, kJournalMagicV1.size()) != kJournalMagicV1) {
        return std::nullopt;
    }
    Journal journal;
    // Nine bytes make the smallest record: type, length and CRC around an empty payload.
    while (bytes.size() >= at + 9) {
        const auto type = static_cast<std::uint8_t>(bytes[at]);
        const auto length = get(bytes, at + 1, 4);
        // Compared against the room left rather than added to at, so a huge length cannot
        // overflow; 20 bytes left allow a payload of at most 11.
        if (length > bytes.size() - at - 9)
            break;
        const auto n = static_cast<std::size_t>(length);
        if (crc32(bytes.substr(at, 5 + n), salt) != get(bytes, at + 5 + n, 4))
            break;
        const std::string_view payload = bytes.substr(at + 5, n);
        at += 9 + n;
        if (type == kFile) {
            // The path follows 1 byte of created and 8 of size; getPath's check also proves those
            // 9 bytes exist.
            const auto path = getPath(payload, 9);
            if (!path)
                break;
            journal.files.push_back({*path, get(payload, 1, 8), payload[0] != 0});
        } else if (type == kImage) {
            // An image must name a file whose record came earlier, which keeps putBack's index
            // within the file list.
            if (payload.size() < 12 || get(payload, 0, 4) >= journal.files.size())
                break;
            journal.images.push_back({static_cast<std::uint32_t>(get(payload, 0, 4)),
                                      get(payload, 4, 8), std::string(payload.substr(12))});
        } else if (type == kLink) {
            const auto path = getPath(payload, 0);
            if (!path)
                break;
            journal.links.push_back(*path);
        } else {
            // An unknown type ends the walk like a torn record; what was read so far is returned.
            break;
        }
    }
    return journal;
}

std::optional<std::string> parseLinkFile(std::string_view bytes) {
    // Six bytes are the 2 of length and 4 of CRC around an empty path.
    if (bytes.substr(0, kLinkMagic.size()) != kLinkMagic || bytes.size() < kLinkMagic.size() + 6)
        return std::nullopt;
    const std::size_t at = kLinkMagic.size();
    const auto length = static_cast<std::size_t>(get(bytes, at, 2));
    if (bytes.size() != at + 2 + length + 4)
        return std::nullopt;
    const std::string_view path = bytes.substr(at + 2, length);
    if (crc32(path) != get(bytes, at + 2 + length, 4))
        return std::nullopt;
    return std::string(path);
}

}  // namespace xbase::journal
