// Opening, creating and closing tables; record I/O with the read cache, the buffer of
// exclusive appends and the header.

#include "xbase/dbf/dbf_table.h"

#include <algorithm>

#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/recovery.h"

namespace xbase {

namespace {

// Written after the header of a new table and after the last record whenever buffered appends are
// flushed.
constexpr char kEndOfFile = 0x1A;
// Records read in one call while reading in sequence.
constexpr std::size_t kCacheBytes = 128 * 1024;

// Changes only ASCII a-z. It serves the alias and the check on the case of the table's extension.
std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return s;
}

// The memo file's name: the table's with the memo extension, in the case of the table's own
// extension (POPA.DBF -> POPA.FPT, popa.dbf -> popa.fpt).
std::filesystem::path memoPathFor(const std::filesystem::path& table, MemoKind kind) {
    // The extension counts as not uppercase when it differs from its ASCII uppercase form, e.g.
    // ".dbf" or ".Dbf". Only then is the memo extension lowered, so an extension without letters
    // keeps it unchanged.
    std::string ext = memoExtension(kind);
    const std::string own = table.extension().string();
    if (!own.empty() && own != upperAscii(own)) {
        for (char& c : ext)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    std::filesystem::path p = table;
    p.replace_extension(ext);
    return p;
}

// A table with any field of another type still opens, but checkWritable refuses every write to it.
bool writableType(char type) {
    return std::string_view("CNFDLMIBYTG0P").find(type) != std::string_view::npos;
}

}  // namespace

DbfTable::DbfTable(std::unique_ptr<File> file, const DbfOptions& options, FileSystem& fs)
    : fs_(fs), options_(options), path_(file->path()), file_(std::move(file)) {
    // Points the copied options at the file system actually used, so copyStructure creates its
    // table on the same one.
    options_.fileSystem = &fs;
    readHeader();
    // The cipher must exist before any record is read, because readRecords decodes with it.
    if (header_.encrypted()) {
        if (options_.password.empty())
            throw Error(path_, "the table is encrypted and no password was given");
        cipher_.emplace(options_.password);
    }
    // The alias is the file name without extension, uppercased, e.g. "popa.dbf" gives "POPA".
    alias_ = upperAscii(pathFromUtf8(path_).stem().string());
    for (const auto& f : header_.fields) {
        if (!writableType(f.type))
            writable_ = false;
    }
    blank_ = blankRecord();
    // Only VFP tables have nonzero field flags, so other tables never get autoIncrement_.
    for (const std::uint8_t flags : header_.fieldFlags)
        autoIncrement_ = autoIncrement_ || (flags & 0x08);
    attachMemo();
    // Locks exist only in shared modes; an exclusive or read-only table takes none. Locks test the
    // same bit 0x01 that markStructuralIndex sets.
    if (options_.mode != OpenMode::Exclusive && options_.mode != OpenMode::ReadOnly) {
        locks_ = std::make_unique<TableLocks>(*file_, options_.family, header_.flags() & 0x01,
                                              header_.headerLength(), header_.recordLength(),
                                              options_.lockPolicy);
        if (memo_)
            memo_->shareWith(options_.lockPolicy);
    }
    // Runs before recno_ is placed past the last record. The table stays at that end position
    // until open() calls goTop().
    refreshCount();
    record_ = blank_;
    recno_ = count_ + 1;
}

void DbfTable::attachMemo() {
    // General fields are kept in the memo file too, so they need one just as memo fields do.
    const bool hasMemoFields =
        std::any_of(header_.fields.begin(), header_.fields.end(),
                    [](const FieldInfo& f) { return f.type == 'M' || f.type == 'G'; });
    const auto kind = header_.memoKind();
    // A memo kind without memo fields opens no memo file; memo fields without a memo kind are
    // treated as corruption.
    if (!kind || !hasMemoFields) {
        if (hasMemoFields) {
            throw CorruptionError(path_, 0,
                                  "the table has memo fields but its version byte names no "
                                  "memo file");
        }
        return;
    }
    const auto wanted = memoPathFor(pathFromUtf8(path_), *kind);
    // The memo file is looked up through the file system, which gives the path to open or nothing.
    // It opens in the table's own mode.
    const auto found = fs_.find(wanted);
    if (!found)
        throw Error(wanted.string(), "memo file not found");
    memo_ = MemoFile::open(*kind, fs_.open(*found, options_.mode));
}

std::unique_ptr<DbfTable> DbfTable::open(const std::filesystem::path& path,
                                         const DbfOptions& options) {
    FileSystem& fs = options.fileSystem ? *options.fileSystem : FileSystem::native();
    // What a stopped transaction left is rolled back before anything is read.
    recoverJournals(fs, fs.find(path).value_or(path));
    auto table = std::unique_ptr<DbfTable>(new DbfTable(fs.open(path, options.mode), options, fs));
    // Leaves the new table on its first visible record, or at end of file when there is none.
    table->goTop();
    return table;
}

std::unique_ptr<DbfTable> DbfTable::create(const std::filesystem::path& path,
                                           const std::vector<FieldSpec>& fields,
                                           const DbfOptions& options) {
    FileSystem& fs = options.fileSystem ? *options.fileSystem : FileSystem::native();
    const bool fox = options.family == LockFamily::Cdx;
    const std::uint8_t mark = options.codePage == CodePage::Cp852 ? 0x64 : 0xC8;
    std::string bytes = buildDbfHeader(
        path.string(), fields, fox ? TableFormat::FoxPro : TableFormat::SIx, mark, Date::today());
    bytes.push_back(kEndOfFile);
    // Creating must write the files, so read-only becomes read-write here. The final open() still
    // uses the caller's mode.
    const OpenMode mode = options.mode == OpenMode::ReadOnly ? OpenMode::ReadWrite : options.mode;
    auto file = fs.create(path, mode);
    // buildDbfHeader writes 0x03 only when there are no memo fields. Any other byte needs a memo
    // file of the kind memoKind maps that byte to: FPT for FoxPro, SMT for SIx.
    if (static_cast<std::uint8_t>(bytes[0]) != 0x03) {
        const MemoKind kind = fox ? MemoKind::Fpt : MemoKind::Smt;
        MemoFile::create(kind, fs.create(memoPathFor(path, kind), mode));
    }
    file->writeAt(0, bytes.data(), bytes.size());
    // Closes the handle before open() reads the file again from the start.
    file.reset();
    return open(path, options);
}

void DbfTable::copyStructure(const std::filesystem::path& path) const {
    checkOpen();
    std::vector<FieldSpec> specs;
    // Every field passes through checkedSpec again, so a table with types the create path refuses
    // cannot be copied.
    for (const auto& f : header_.fields)
        specs.push_back({f.name, f.type, f.length, f.decimals});
    DbfOptions options = options_;
    options.mode = OpenMode::Exclusive;
    // The returned table is dropped at once and closed by its destructor; only the files remain.
    create(path, specs, options);
}

DbfTable::~DbfTable() {
    try {
        // A destructor must not throw, so failures are swallowed here.
        close();
    } catch (...) {
        // Reported only by an explicit close().
    }
}

void DbfTable::close() {
    if (!file_)
        return;
    if (transaction_)
        throw Error(path_, "cannot close the table while a transaction is active");
    // Closer runs even when post, flushAppends or releaseRecordLock throws, so handles are always
    // released. Locks go first because TableLocks was built on *file_, and file_ goes last.
    struct Closer {
        DbfTable* t;
        ~Closer() {
            t->locks_.reset();
            t->memo_.reset();
            t->file_.reset();
        }
    } closer{this};
    post();
    flushAppends();
    releaseRecordLock();
}

void DbfTable::readHeader() {
    // The name index is rebuilt each time the header is read, so fieldPos follows the current
    // descriptors.
    header_ = readDbfHeader(*file_);
    std::vector<std::string_view> names;
    for (const auto& field : header_.fields)
        names.push_back(field.name);
    fieldNumbers_.assign(names);
}

int DbfTable::fieldPos(std::string_view name) const {
    return fieldNumbers_.find(name);
}

void DbfTable::noSuchField(int field) const {
    throw Error(path_, "no field number " + std::to_string(field));
}

void DbfTable::checkOpen() const {
    if (!file_)
        throw Error(path_, "the table is closed");
}

void DbfTable::checkWritable() const {
    checkOpen();
    if (options_.mode == OpenMode::ReadOnly)
        throw Error(path_, "the table is open for reading only");
    if (!writable_)
        throw Error(path_, "the table has fields of a type this engine does not write");
}

std::string DbfTable::blankRecord() const {
    // Byte 0 is left as a blank, so a blank record is not marked deleted.
    std::string r(header_.recordLength(), ' ');
    for (const auto& f : header_.fields) {
        // Binary fields are blank as zero bytes, text-like ones as blanks.
        const bool binary = std::string_view("IBYT0").find(f.type) != std::string_view::npos ||
                            (f.type == 'M' && f.length == 4);
        if (binary)
            std::fill_n(r.begin() + f.offset, f.length, '\0');
    }
    return r;
}

std::uint64_t DbfTable::recordOffset(std::uint32_t recno) const {
    // For example, a header of 97 bytes and 16-byte records put record 3 at 97 + 2 * 16 = 129.
    // recno must be at least 1, or the subtraction wraps.
    return header_.headerLength() + std::uint64_t{recno - 1} * header_.recordLength();
}

void DbfTable::refreshCount() {
    if (options_.mode == OpenMode::Exclusive && recno_ != 0)
        return;  // after opening, nobody but this object changes the count
    if (!pending_.empty())
        return;  // buffered appends: nobody else appends while this object holds them
    // The header count and the file size may disagree while others append; a record exists
    // once it is wholly in the file, and the header never counts more than that in a sound
    // file (readDbfHeader refuses such a file at open).
    const std::uint64_t size = file_->size();
    const std::uint64_t hl = header_.headerLength();
    // For example, 200 bytes with a header of 97 and 16-byte records give 6. A file no longer than
    // its header gives 0, and the result is clipped to 32 bits.
    const std::uint64_t inFile = size > hl ? (size - hl) / header_.recordLength() : 0;
    count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(inFile, 0xFFFFFFFFu));
}

std::uint32_t DbfTable::recordCount() {
    checkOpen();
    refreshCount();
    return count_;
}

void DbfTable::dropCache() {
    // With lastRead_ at 0 the next read is not in sequence, so it reads only its own record.
    cacheCount_ = 0;
    lastRead_ = 0;
}

void DbfTable::readRecord(std::uint32_t recno, bool backward) {
    const std::size_t rl = header_.recordLength();
    // Other programs change a shared table at any time: a record comes from the file each time
    // it is reached, never from what was read before.
    if (locks_)
        dropCache();
    // Buffered appends are not in the file yet, so they are checked first.
    if (!pending_.empty() && recno >= pendingFirst_) {
        record_.assign(pending_, (recno - pendingFirst_) * rl, rl);
    } else if (cacheCount_ > 0 && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
        record_.assign(cache_, (recno - cacheFirst_) * rl, rl);
    } else {
        const std::uint32_t inFile = pending_.empty() ? count_ : pendingFirst_ - 1;
        // A record that continues the walk of the previous one brings its followers along; any
        // other (a seek, a walk through an index) is read alone.
        const bool inSequence =
            lastRead_ != 0 && (backward ? recno + 1 == lastRead_ : recno == lastRead_ + 1);
        // A read in sequence fetches up to 128 KB, e.g. 1310 records of 100 bytes; any other read
        // fetches one record.
        const std::uint32_t per =
            inSequence ? static_cast<std::uint32_t>(std::max<std::size_t>(1, kCacheBytes / rl)) : 1;
        // Backward reads fill the cache with the records before recno. For example, recno 5000
        // with 1310 per read covers 3691 to 5000, and recno 300 starts at 1.
        std::uint32_t first = backward && recno > per ? recno - per + 1 : backward ? 1 : recno;
        std::uint32_t last = std::min(inFile, first + per - 1);
        // The requested record is always included, even beyond the known count, so a short read
        // reports it as corruption instead of returning stale bytes.
        if (last < recno)
            last = recno;
        cache_.resize(std::size_t{last - first + 1} * rl);
        const std::size_t got = file_->readAt(recordOffset(first), cache_.data(), cache_.size());
        cacheFirst_ = first;
        cacheCount_ = static_cast<std::uint32_t>(got / rl);
        if (recno >= first + cacheCount_)
            throw CorruptionError(path_, recordOffset(recno),
                                  "record " + std::to_string(recno) + " lies beyond the file");
        record_.assign(cache_, (recno - first) * rl, rl);
    }
    makePlain(record_);
    // Set after the read, so the next call can tell whether it continues this walk.
    lastRead_ = recno;
}

std::uint32_t DbfTable::readRecords(std::uint32_t first, std::uint32_t most, std::string& buffer) {
    checkOpen();
    post();
    refreshCount();
    buffer.clear();
    if (first < 1 || first > count_ || most == 0)
        return 0;
    const std::size_t rl = header_.recordLength();
    // Computed in 64 bits so first + most cannot overflow.
    std::uint32_t last = std::min<std::uint64_t>(count_, std::uint64_t{first} + most - 1);
    // The copy comes wholly from the append buffer when it starts there; otherwise it stops before
    // the buffer and reads only the file.
    if (!pending_.empty() && first >= pendingFirst_) {
        buffer.assign(pending_, (first - pendingFirst_) * rl, std::size_t{last - first + 1} * rl);
    } else {
        if (!pending_.empty())
            last = std::min(last, pendingFirst_ - 1);
        buffer.resize(std::size_t{last - first + 1} * rl);
        const std::size_t got = file_->readAt(recordOffset(first), buffer.data(), buffer.size());
        if (got < rl)
            throw CorruptionError(path_, recordOffset(first),
                                  "record " + std::to_string(first) + " lies beyond the file");
        // A short read is trimmed to whole records; fewer than one whole record is an error.
        buffer.resize(got / rl * rl);
    }
    // Bypasses record_ and the cache and decodes each record separately.
    if (cipher_) {
        std::string one;
        for (std::size_t at = 0; at < buffer.size(); at += rl) {
            one.assign(buffer, at, rl);
            cipher_->decode(one);
            buffer.replace(at, rl, one);
        }
    }
    return static_cast<std::uint32_t>(buffer.size() / rl);
}

// Records in the append buffer change only in memory. Others are written to the file, and a cached
// copy is updated so later reads from the cache see the new bytes.
void DbfTable::writeRecordBytes(std::uint32_t recno, const std::string& bytes) {
    const std::size_t rl = header_.recordLength();
    if (!pending_.empty() && recno >= pendingFirst_) {
        pending_.replace((recno - pendingFirst_) * rl, rl, bytes);
        return;
    }
    file_->writeAt(recordOffset(recno), bytes.data(), bytes.size());
    if (cacheCount_ > 0 && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        cache_.replace((recno - cacheFirst_) * rl, rl, bytes);
}

void DbfTable::flushAppends() {
    if (!pending_.empty()) {
        // The end marker goes out in the same write as the records.
        pending_.push_back(kEndOfFile);
        const std::uint64_t end = recordOffset(pendingFirst_) + pending_.size();
        try {
            file_->writeAt(recordOffset(pendingFirst_), pending_.data(), pending_.size());
        } catch (...) {
            // The marker is removed on failure so pending_ is as before and the flush can run
            // again.
            pending_.pop_back();
            throw;
        }
        pending_.clear();
        // Bytes left past the new end, old marker included, are cut off.
        if (file_->size() > end)
            file_->truncate(end);
        // The count changed, so the header is rewritten after the records are in place.
        headerDirty_ = true;
    }
    if (headerDirty_)
        writeHeader();
}

void DbfTable::markStructuralIndex() {
    checkOpen();
    if ((header_.flags() & 0x01) != 0)
        return;
    if (options_.mode == OpenMode::ReadOnly)
        throw Error(path_, "the table is open for reading only");
    // Keeps the in-memory header in step with the single byte written.
    header_.raw[28] = static_cast<char>(header_.flags() | 0x01);
    // Only the flag byte: count and date stay with the writes that change them.
    file_->writeAt(28, header_.raw.data() + 28, 1);
}

DbfTable::Files DbfTable::transactionFiles() {
    checkOpen();
    Files files;
    // These pointers belong to this object and stay valid only until close().
    files.tables.push_back(file_.get());
    if (memo_)
        files.memos.push_back(&memo_->file());
    return files;
}

void DbfTable::flushForTransaction() {
    checkOpen();
    // Changes still held in memory reach the files before the transaction works with them.
    post();
    flushAppends();
}

bool DbfTable::tryLockWhole() {
    checkOpen();
    // Without locks, in exclusive or read-only use, the table counts as locked at once.
    return !locks_ || locks_->tryLockFile();
}

void DbfTable::unlockWhole() {
    checkOpen();
    if (locks_)
        locks_->unlockFile();
}

void DbfTable::lockForTransaction() {
    checkOpen();
    if (locks_) {
        locks_->lockHeader();
        locks_->unlockHeader();  // the transaction keeps it until it ends
    }
}

void DbfTable::reloadAfterRollback() {
    checkOpen();
    // Checked before state_ is reset, because the lock belongs to the dropped append.
    if (state_ == State::Append)
        releaseRecordLock();  // the new record is gone
    // The rollback restored the files, so buffered appends and a pending header write are
    // discarded.
    pending_.clear();
    headerDirty_ = false;
    state_ = State::Browse;
    dropCache();
    readHeader();
    if (memo_)
        memo_->reload();
    const std::uint32_t at = recno_;
    recno_ = 0;  // so that exclusive use counts again too
    refreshCount();
    position_.reset();
    // Returns to the same record number, or to end of file when the rollback removed it.
    go(at);
}

void DbfTable::writeHeader() {
    header_.setRecordCount(count_);
    header_.touch(Date::today());
    // Only date and count change; the other header bytes stay as other programs left them.
    file_->writeAt(1, header_.raw.data() + 1, 7);
    headerDirty_ = false;
}

}  // namespace xbase
