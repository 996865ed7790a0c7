/*
 * Reads and updates a full-text index file: a header of kHeaderSize bytes followed by fixed-size
 * entries of header_.entrySize bytes, one signature each, numbered from 1. The entry count is
 * taken from the file's length rather than the header's stored count. Each update checks
 * writability, takes UpdateLock, recomputes the count under it, writes, and sets dirty_ so close()
 * syncs. search scans entries in buffered chunks with containsAll, and verify checks the
 * candidates against their real text with containsText.
 */
#include "xbase/fts/hsx_file.h"

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

#include "xbase/error.h"
#include "xbase/fts/result_codes.h"

namespace xbase::fts {

namespace {

// The high bit of an entry's first byte marks it deleted; the other seven bits stay as they are.
constexpr std::uint8_t kDeletedMark = 0x80;

// Zero or negative gives 16384; otherwise at most 64 KB, then clamped to [512, 64536]. For
// example, 1 gives 1024 and 100 gives 65536, clamped to 64536.
std::size_t bufferBytesFor(int bufferKb) {
    if (bufferKb <= 0)
        return 16384;
    const std::size_t bytes = static_cast<std::size_t>(std::min(bufferKb, 64)) * 1024;
    return std::clamp<std::size_t>(bytes, 512, 64536);
}

// Low byte first: 0x01020304 becomes 04 03 02 01.
std::array<std::uint8_t, 4> le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace

// Holds the exclusive header-area lock for one update in shared mode; nothing otherwise.
class HsxFile::UpdateLock {
  public:
    // In exclusive mode no lock is taken and locked_ stays false, so the destructor does nothing.
    // Otherwise it polls every 10 ms until lockWait_ has passed; with a zero wait there is exactly
    // one attempt before LockError.
    explicit UpdateLock(HsxFile& owner) : owner_(owner) {
        if (!owner_.shared_)
            return;
        const auto deadline = std::chrono::steady_clock::now() + owner_.lockWait_;
        while (!owner_.file().tryLock(0, kHeaderSize, true)) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw LockError(owner_.path(), "full-text index is locked by another user");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        locked_ = true;
    }
    ~UpdateLock() {
        if (!locked_)
            return;
        try {
            owner_.file().unlock(0, kHeaderSize);
        } catch (...) {
            // The lock dies with the handle at close; an unlock failure must not mask the
            // update's own error.
        }
    }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

  private:
    HsxFile& owner_;
    bool locked_ = false;
};

// bufferEntries_ is at least 1 even when one entry is larger than the buffer; 16384 bytes with
// 100-byte entries gives 163.
HsxFile::HsxFile(std::unique_ptr<File> file, const HsxHeader& header, const UpperTable& upper,
                 std::size_t bufferBytes, bool shared, bool readOnly,
                 std::chrono::milliseconds lockWait)
    : file_(std::move(file)),
      header_(header),
      rules_(header.rules(upper)),
      bufferEntries_(std::max<std::size_t>(1, bufferBytes / header.entrySize)),
      shared_(shared),
      readOnly_(readOnly),
      lockWait_(lockWait) {}

std::unique_ptr<HsxFile> HsxFile::open(FileSystem& fs, const std::filesystem::path& path,
                                       const HsxOpenOptions& options) {
    // Bit 2 means read-only and mode 1 alone means exclusive; so 0 is shared read-write, 2 and 3
    // are shared read-only, and any value outside 0..3 falls back to 2.
    const int mode = options.mode >= 0 && options.mode <= 3 ? options.mode : 2;
    const bool readOnly = (mode & 2) != 0;
    const bool exclusive = mode == 1;
    auto file = fs.open(path, readOnly    ? OpenMode::ReadOnly
                              : exclusive ? OpenMode::Exclusive
                                          : OpenMode::ReadWrite);
    std::array<std::uint8_t, kHeaderSize> bytes{};
    if (file->readAt(0, bytes.data(), bytes.size()) != bytes.size())
        throw CorruptionError(file->path(), 0, "full-text index shorter than its header");
    const HsxHeader header = HsxHeader::parse(bytes, file->path());
    std::unique_ptr<HsxFile> hsx(new HsxFile(std::move(file), header, options.upper,
                                             bufferBytesFor(options.bufferKb), !exclusive, readOnly,
                                             options.lockWait));
    // The returned count is discarded; the call only validates the length.
    hsx->countFromLength();  // rejects a length that is not a whole number of entries
    return hsx;
}

std::unique_ptr<HsxFile> HsxFile::tryOpen(FileSystem& fs, const std::filesystem::path& path,
                                          const HsxOpenOptions& options, int& code) {
    // Only exceptions derived from std::exception become kOpenFailed; anything else still
    // propagates.
    try {
        auto file = open(fs, path, options);
        code = kSuccess;
        return file;
    } catch (const std::exception&) {
        // Missing, not a file, not accessible, or not a full-text index.
        code = kOpenFailed;
        return nullptr;
    }
}

std::unique_ptr<HsxFile> HsxFile::create(FileSystem& fs, const std::filesystem::path& path,
                                         const HsxCreateOptions& options) {
    const HsxHeader header = newHeader(options.keySize, options.ignoreCase, options.filterSet);
    auto file = fs.create(path, OpenMode::Exclusive);
    // The header fields go into a zero-filled buffer of header size. The truncate then leaves the
    // file exactly one header long, that is, with zero entries.
    std::array<std::uint8_t, kHeaderSize> bytes{};
    const auto fields = header.fieldBytes();
    std::copy(fields.begin(), fields.end(), bytes.begin());
    file->writeAt(0, bytes.data(), bytes.size());
    file->truncate(kHeaderSize);
    std::unique_ptr<HsxFile> hsx(new HsxFile(std::move(file), header, options.upper,
                                             bufferBytesFor(options.bufferKb), false, false,
                                             std::chrono::milliseconds(0)));
    // The new file is marked changed so close() syncs it even if nothing is added.
    hsx->dirty_ = true;
    return hsx;
}

HsxFile::~HsxFile() {
    try {
        if (file_)
            close();
    } catch (...) {
        // Destructors never throw; close() reports errors to callers who want them.
    }
}

// After close, a fixed text stands in so that error messages still name something.
const std::string& HsxFile::path() const {
    static const std::string closed = "(closed full-text index)";
    return file_ ? file_->path() : closed;
}

File& HsxFile::file() {
    if (!file_)
        throw Error("", "full-text index used after close");
    return *file_;
}

void HsxFile::requireWritable(const char* operation) {
    if (readOnly_)
        throw Error(path(),
                    std::string("cannot ") + operation + ": full-text index is opened read-only");
}

// With 32-byte entries, a body of 96 bytes gives 3 entries and a body of 100 throws. The cap of
// 0xFFFFFFFE keeps add's n + 1 within uint32.
std::uint32_t HsxFile::countFromLength() {
    const std::uint64_t size = file().size();
    if (size < kHeaderSize)
        throw CorruptionError(path(), size, "full-text index shorter than its header");
    const std::uint64_t body = size - kHeaderSize;
    if (body % header_.entrySize != 0)
        throw CorruptionError(path(), size, "full-text index ends inside an entry");
    const std::uint64_t n = body / header_.entrySize;
    if (n > 0xFFFFFFFEu)
        throw CorruptionError(path(), size, "full-text index holds too many entries");
    return static_cast<std::uint32_t>(n);
}

// Callers must pass n of at least 1, since n - 1 is unsigned. Entry 1 starts right at kHeaderSize.
std::uint64_t HsxFile::entryOffset(std::uint32_t n) const {
    return kHeaderSize + static_cast<std::uint64_t>(n - 1) * header_.entrySize;
}

// Only the header's first four bytes are rewritten, and header_.recordCount mirrors them.
void HsxFile::writeCount(std::uint32_t count) {
    const auto bytes = le32(count);
    file().writeAt(0, bytes.data(), bytes.size());
    header_.recordCount = count;
}

std::uint32_t HsxFile::count() {
    return countFromLength();
}

Signature HsxFile::signatureOf(std::string_view text) const {
    return computeSignature(text, rules_);
}

std::uint32_t HsxFile::add(std::string_view text) {
    requireWritable("add an entry");
    // The signature is computed before locking, so the hashing does not extend the time the lock
    // is held.
    const Signature sig = signatureOf(text);
    UpdateLock lock(*this);
    // Counting under the lock picks up an entry another user appended since the last look. The
    // entry's bytes are written before the header count that covers them.
    const std::uint32_t n = countFromLength() + 1;
    file().writeAt(entryOffset(n), sig.data(), sig.size());
    writeCount(n);
    dirty_ = true;
    return n;
}

// Keeps entries 1..n: a larger n gives kOutOfRange, an equal n changes nothing, and n = 0 cuts the
// file back to the header.
int HsxFile::truncate(std::uint32_t n) {
    requireWritable("drop entries");
    UpdateLock lock(*this);
    const std::uint32_t count = countFromLength();
    if (n > count)
        return kOutOfRange;
    if (n == count)
        return kSuccess;
    file().truncate(entryOffset(n + 1));
    writeCount(n);
    dirty_ = true;
    return kSuccess;
}

int HsxFile::replace(std::uint32_t n, std::string_view text) {
    requireWritable("replace an entry");
    const Signature sig = signatureOf(text);
    UpdateLock lock(*this);
    if (n < 1 || n > countFromLength())
        return kOutOfRange;
    // The whole entry is overwritten, so any deleted mark is replaced by the new signature's own
    // first byte.
    file().writeAt(entryOffset(n), sig.data(), sig.size());
    dirty_ = true;
    return kSuccess;
}

int HsxFile::setDeleted(std::uint32_t n, bool deleted) {
    requireWritable(deleted ? "delete an entry" : "undelete an entry");
    UpdateLock lock(*this);
    if (n < 1 || n > countFromLength())
        return kOutOfRange;
    std::uint8_t first = 0;
    file().readExact(entryOffset(n), &first, 1);
    // If the entry is already in the wanted state, it returns without writing anything.
    if (((first & kDeletedMark) != 0) == deleted)
        return deleted ? kAlreadyDeleted : kNotDeleted;
    first = static_cast<std::uint8_t>(deleted ? first | kDeletedMark : first & ~kDeletedMark);
    file().writeAt(entryOffset(n), &first, 1);
    dirty_ = true;
    return kSuccess;
}

int HsxFile::remove(std::uint32_t n) {
    return setDeleted(n, true);
}

int HsxFile::undelete(std::uint32_t n) {
    return setDeleted(n, false);
}

// Gives 1 or 0, or kOutOfRange; it takes no lock.
int HsxFile::isDeleted(std::uint32_t n) {
    if (n < 1 || n > countFromLength())
        return kOutOfRange;
    std::uint8_t first = 0;
    file().readExact(entryOffset(n), &first, 1);
    return (first & kDeletedMark) != 0 ? 1 : 0;
}

Signature HsxFile::entry(std::uint32_t n) {
    if (n < 1 || n > countFromLength())
        throw Error(path(), "full-text entry " + std::to_string(n) + " is out of range");
    Signature bytes(header_.entrySize);
    file().readExact(entryOffset(n), bytes.data(), bytes.size());
    return bytes;
}

std::vector<std::uint32_t> HsxFile::search(std::string_view query, bool includeDeleted) {
    const Signature q = signatureOf(query);
    const std::uint32_t total = countFromLength();
    const std::size_t size = header_.entrySize;
    std::vector<std::uint8_t> buffer(bufferEntries_ * size);
    std::vector<std::uint32_t> hits;
    // Reads up to bufferEntries_ entries per call. With 10 entries and a buffer of 4, the chunks
    // start at 1, 5 and 9 and hold 4, 4 and 2 entries. Hits come out in ascending order.
    for (std::uint32_t first = 1; first <= total;) {
        const std::uint32_t chunk =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(bufferEntries_, total - first + 1));
        file().readExact(entryOffset(first), buffer.data(), chunk * size);
        for (std::uint32_t i = 0; i < chunk; ++i) {
            const std::uint8_t* e = buffer.data() + i * size;
            if ((includeDeleted || (e[0] & kDeletedMark) == 0) && containsAll(e, q))
                hits.push_back(first + i);
        }
        first += chunk;
    }
    return hits;
}

std::vector<std::uint32_t> HsxFile::verify(
    const std::vector<std::uint32_t>& candidates, std::string_view query,
    const std::function<std::optional<std::string>(std::uint32_t)>& textOf) const {
    // The fold table starts as identity, which means case-sensitive matching. With ignoreCase it
    // uses the header's own upper table when filterType is 3, and the ASCII table otherwise.
    UpperTable fold{};
    for (int c = 0; c < 256; ++c)
        fold[c] = static_cast<std::uint8_t>(c);
    if (header_.ignoreCase)
        fold = header_.filterType == 3 ? rules_.upper : SignatureRules::asciiUpper();
    std::vector<std::uint32_t> verified;
    for (std::uint32_t n : candidates) {
        const auto text = textOf(n);
        // A candidate whose text textOf cannot supply is dropped.
        if (text && containsText(*text, query, fold))
            verified.push_back(n);
    }
    return verified;
}

// file() throws once the handle is reset, so a second close or any later use raises Error.
void HsxFile::close() {
    File& f = file();
    if (dirty_)
        f.sync();
    file_.reset();
}

// Bytes compare equal when they fold to the same value. An empty query matches any non-empty text,
// but not an empty one, because std::search then returns the end.
bool containsText(std::string_view text, std::string_view query, const UpperTable& fold) {
    const auto same = [&fold](char a, char b) {
        return fold[static_cast<std::uint8_t>(a)] == fold[static_cast<std::uint8_t>(b)];
    };
    return std::search(text.begin(), text.end(), query.begin(), query.end(), same) != text.end();
}

}  // namespace xbase::fts
