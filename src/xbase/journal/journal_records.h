#pragma once
// The bytes of a rollback journal and of a journal link.
//
// A journal starts with the 8 bytes "KVOJRNL2" and a salt (4, LE), then records, each
//   type (1 byte), payload length (4, LE), payload, CRC-32 of type, length and payload, started
//   from the salt (4, LE):
//   1 file:   created (1), original size (8, LE), path length (2, LE), path (relative to the
//             journal's folder); files are numbered from 0 in the order of these records
//   2 image:  file number (4, LE), offset (8, LE), the original bytes there
//   3 link:   path length (2, LE), path of a link file naming this journal
// A reader takes records up to the first one that is short or fails its CRC: such a record was
// being written when the writer stopped, and nothing it describes was overwritten yet.
// A writer keeps its journal file from one transaction to the next and ends each by wiping the
// magic; the next one writes a new salt, so records of an earlier transaction that still lie
// past the new ones fail their CRC. Journals of the first version ("KVOJRNL1", no salt: CRCs
// started from 0) are still read.
//
// A link lies beside a table of the transaction other than the first, so that opening that
// table finds the journal: "KVOLINK1", path length (2, LE), path of the journal relative to the
// link's folder, CRC-32 of the path (4, LE).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::journal {

inline constexpr std::string_view kJournalMagic = "KVOJRNL2";
inline constexpr std::string_view kJournalMagicV1 = "KVOJRNL1";
inline constexpr std::string_view kLinkMagic = "KVOLINK1";
// The byte range a live transaction keeps locked on its journal and links.
inline constexpr std::uint64_t kOwnerLockOffset = 0x10000000000ull;
// Journal and link names: "<table file name>-<id>" + this.
inline constexpr std::string_view kJournalExtension = ".kvj";

struct FileEntry {
    std::string path;
    std::uint64_t originalSize = 0;
    bool created = false;
};

struct Image {
    std::uint32_t file = 0;
    std::uint64_t offset = 0;
    std::string bytes;
};

struct Journal {
    std::vector<FileEntry> files;
    std::vector<Image> images;
    std::vector<std::string> links;
};

// The magic and the salt.
std::string encodeHeader(std::uint32_t salt);
std::string encodeFile(const FileEntry& entry, std::uint32_t salt);
std::string encodeImage(std::uint32_t file, std::uint64_t offset, std::string_view bytes,
                        std::uint32_t salt);
// Appends encodeImage(file, offset, bytes, salt) to `out` without an intermediate copy.
void appendImage(std::string& out, std::uint32_t file, std::uint64_t offset, std::string_view bytes,
                 std::uint32_t salt);
std::string encodeLink(std::string_view path, std::uint32_t salt);
std::string encodeLinkFile(std::string_view journalPath);

// The whole records of a journal; nothing when the bytes do not start with the magic.
std::optional<Journal> parseJournal(std::string_view bytes);
// The journal path a link names; nothing when the link is not whole.
std::optional<std::string> parseLinkFile(std::string_view bytes);

}  // namespace xbase::journal
