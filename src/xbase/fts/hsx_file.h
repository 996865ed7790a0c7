#pragma once
// A full-text index file (HiPer-SEEK style signature file, formats/hsx.md): one fixed-size
// entry per text record, numbered from 1 in the order added, so that entry n belongs to table
// record n. Searching returns candidates (entries holding every bit of the query's signature);
// candidates may be false hits and are checked against the real texts with verify().
//
// Texts are bytes in the code page the file was built with (the caller converts); they are
// hashed as given.
//
// Shared use: in read-write shared mode every update is one short critical section under an
// exclusive lock on the header area (bytes 0..511); the entry count is taken from the file
// length each time and nothing is cached between calls, so other programs updating the file at
// the same time stay consistent with us.
//
// Not thread-safe; one owner. I/O failures and damaged files throw xbase::Error /
// CorruptionError naming the file; the HiPer-SEEK outcomes (out of range, already deleted) are
// returned as result codes (result_codes.h).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/file.h"
#include "xbase/fts/hsx_header.h"
#include "xbase/fts/signature.h"

namespace xbase::fts {

struct HsxOpenOptions {
    int bufferKb = 16;  // read buffer; 0 means 16, limited to 512..64536 bytes
    // 0 read-write shared, 1 read-write exclusive, 2 read-only shared, 3 read-only exclusive
    // (opened read-only shared); any other value is 2.
    int mode = 2;
    // Case map for files with filter type 3 (upper_table.h); unused by filters 1 and 2.
    UpperTable upper = SignatureRules::asciiUpper();
    // How long an update waits for the header-area lock before throwing LockError.
    std::chrono::milliseconds lockWait{10000};
};

struct HsxCreateOptions {
    int bufferKb = 16;
    int keySize = 2;  // 1, 2, 3 = 16, 32, 64-byte entries; others 2
    bool ignoreCase = true;
    int filterSet = 1;  // 1, 2 or 3; others 1
    UpperTable upper = SignatureRules::asciiUpper();
};

class HsxFile {
  public:
    // Opens an existing file. Throws Error when it is missing or cannot be opened,
    // CorruptionError when its header or length is not that of a full-text index.
    static std::unique_ptr<HsxFile> open(FileSystem& fs, const std::filesystem::path& path,
                                         const HsxOpenOptions& options);
    // The same, for callers that work with result codes: nullptr and `code` = kOpenFailed when
    // the file is missing, cannot be opened or is damaged; otherwise `code` = kSuccess.
    static std::unique_ptr<HsxFile> tryOpen(FileSystem& fs, const std::filesystem::path& path,
                                            const HsxOpenOptions& options, int& code);
    // Creates (or truncates) a file with no entries, opened read-write exclusive.
    static std::unique_ptr<HsxFile> create(FileSystem& fs, const std::filesystem::path& path,
                                           const HsxCreateOptions& options);

    ~HsxFile();  // closes; never throws (call close() to see errors)
    HsxFile(const HsxFile&) = delete;
    HsxFile& operator=(const HsxFile&) = delete;

    const std::string& path() const;
    const HsxHeader& header() const { return header_; }
    bool readOnly() const { return readOnly_; }

    // Current number of entries, from the file length.
    std::uint32_t count();
    // Appends the text's entry; returns its number (count + 1).
    std::uint32_t add(std::string_view text);
    // Overwrites entry n with the text's entry (clears the deleted mark). kSuccess or
    // kOutOfRange.
    int replace(std::uint32_t n, std::string_view text);
    // Drops the entries past n (entries of records that are no longer there). kSuccess, or
    // kOutOfRange when there are fewer than n.
    int truncate(std::uint32_t n);
    // Sets the deleted mark of entry n: kSuccess, kOutOfRange or kAlreadyDeleted.
    int remove(std::uint32_t n);
    // Clears the deleted mark of entry n: kSuccess, kOutOfRange or kNotDeleted.
    int undelete(std::uint32_t n);
    // 1 when entry n is marked deleted, 0 when not, kOutOfRange.
    int isDeleted(std::uint32_t n);
    // The stored bytes of entry n (entrySize bytes). Throws Error when n is out of range.
    Signature entry(std::uint32_t n);

    // The signature this file stores for `text`.
    Signature signatureOf(std::string_view text) const;
    // Entry numbers, ascending, whose entries hold every bit of the query's signature; deleted
    // entries only when includeDeleted. A query shorter than two bytes matches every entry.
    std::vector<std::uint32_t> search(std::string_view query, bool includeDeleted);
    // The candidates whose text really contains `query`, with this file's case rule.
    // `textOf(n)` gives the text of record n, nothing when it has none.
    std::vector<std::uint32_t> verify(
        const std::vector<std::uint32_t>& candidates, std::string_view query,
        const std::function<std::optional<std::string>(std::uint32_t)>& textOf) const;

    // The open file, for a caller that lets an engine transaction hold its changes
    // (Transaction::enlist), so that entries change together with their table's records.
    File& storage() { return file(); }

    // Makes written entries durable and closes. Further calls throw Error.
    void close();

  private:
    class UpdateLock;

    HsxFile(std::unique_ptr<File> file, const HsxHeader& header, const UpperTable& upper,
            std::size_t bufferBytes, bool shared, bool readOnly,
            std::chrono::milliseconds lockWait);

    File& file();
    void requireWritable(const char* operation);
    std::uint32_t countFromLength();
    std::uint64_t entryOffset(std::uint32_t n) const;
    void writeCount(std::uint32_t count);
    int setDeleted(std::uint32_t n, bool deleted);

    std::unique_ptr<File> file_;
    HsxHeader header_;
    SignatureRules rules_;
    std::size_t bufferEntries_;
    bool shared_;
    bool readOnly_;
    bool dirty_ = false;
    std::chrono::milliseconds lockWait_;
};

// True when `text` contains `query` as a byte substring, comparing through `fold` (identity
// for case-sensitive files).
bool containsText(std::string_view text, std::string_view query, const UpperTable& fold);

}  // namespace xbase::fts
