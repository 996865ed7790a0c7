// Changing records: edit, post, commit, append (with the shared append protocol), deletion
// marks and pack.

#include <algorithm>

#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/lock/lock_guards.h"

namespace xbase {

namespace {

constexpr char kEndOfFile = 0x1A;
constexpr std::size_t kPendingBytes = 256 * 1024;
constexpr std::size_t kPackChunkBytes = 256 * 1024;

}  // namespace

void DbfTable::releaseRecordLock() {
    if (locks_ && lockedRecno_ != 0) {
        locks_->unlockRecord(lockedRecno_);
        lockedRecno_ = 0;
    }
}

void DbfTable::edit() {
    if (state_ != State::Browse)
        return;
    checkWritable();
    if (eof_)
        throw Error(path_, "there is no current record to change (end of file)");
    const bool ownNewRecord = appendedInTransaction_ != 0 && recno_ >= appendedInTransaction_;
    if (locks_ && !ownNewRecord) {
        if (lockedRecno_ != recno_) {
            releaseRecordLock();
            locks_->lockRecord(recno_);  // waits while another user holds it
            lockedRecno_ = recno_;
        }
        // Another user may have changed the record since it was read.
        file_->readExact(recordOffset(recno_), record_.data(), record_.size());
        makePlain(record_);
        dropCache();
    }
    saved_ = record_;
    state_ = State::Edit;
}

void DbfTable::post() {
    if (!file_ || state_ == State::Browse)
        return;
    const bool isNew = state_ == State::Append;
    if (!isNew && record_ == saved_) {
        state_ = State::Browse;
        return;
    }
    const std::string before = isNew ? std::string() : saved_;
    // Every index computes its keys and takes its lock first: a failure there leaves the
    // record and every tag as they were.
    std::size_t prepared = 0;
    try {
        for (; prepared < listeners_.size(); ++prepared)
            listeners_[prepared]->prepareWrite(recno_, before, record_);
        if (isNew && (!locks_ || transaction_ != nullptr)) {
            // Appends gather in the buffer (exclusive use, or a transaction holding the header
            // lock); the file gets them in large writes.
            if (pending_.empty())
                pendingFirst_ = recno_;
            pending_ += storedForm(record_);
            if (pending_.size() >= kPendingBytes)
                flushAppends();
        } else {
            writeRecordBytes(recno_, storedForm(record_));
        }
    } catch (...) {
        for (std::size_t i = 0; i < prepared; ++i)
            listeners_[i]->abandonWrite();
        throw;
    }
    saved_ = record_;
    state_ = State::Browse;
    if (order_)
        positionOnRecord();
    for (RecordWriteListener* listener : listeners_)
        listener->recordWritten(recno_, before, record_);
}

void DbfTable::discardChange() {
    if (state_ == State::Browse)
        return;
    const State was = state_;
    state_ = State::Browse;
    if (was == State::Edit) {
        record_ = saved_;
    } else if (!locks_ || transaction_ != nullptr) {
        // Only count_ knew of it: append() keeps a new record in memory until it is posted.
        --count_;
        setEof();
    } else {
        record_ = blank_;
    }
}

void DbfTable::commit() {
    checkOpen();
    post();
    flushAppends();
    releaseRecordLock();
}

// Under the header lock in shared use: the last record number, by both what the header counts
// and what the file holds (another program may have stopped between writing the one and the
// other).
std::uint32_t DbfTable::lastRecordNumber() {
    std::string head(8, '\0');
    file_->readExact(0, head.data(), head.size());
    refreshCount();
    return std::max(bytes::getLe(head, 4, 4), count_);
}

void DbfTable::append() {
    checkWritable();
    post();
    if (autoIncrement_)
        throw Error(path_, "appending to a table with autoincrement fields is not supported");
    const std::string& blank = blank_;
    if (locks_ && transaction_ != nullptr) {
        // The transaction holds the header lock until it ends: nobody else appends meanwhile,
        // so new records gather in the buffer as in exclusive use.
        releaseRecordLock();
        if (appendedInTransaction_ == 0) {
            count_ = lastRecordNumber();
            appendedInTransaction_ = count_ + 1;
        }
        ++count_;
    } else if (locks_) {
        releaseRecordLock();
        HeaderLockGuard appendLock(*locks_);
        const std::uint32_t recno = lastRecordNumber() + 1;
        if (!locks_->tryLockRecord(recno))
            throw LockError(path_, "new record " + std::to_string(recno) + " is locked");
        lockedRecno_ = recno;
        std::string out = storedForm(blank);
        out.push_back(kEndOfFile);
        file_->writeAt(recordOffset(recno), out.data(), out.size());
        count_ = recno;
        writeHeader();
    } else {
        ++count_;  // the record joins the append buffer when it is posted
    }
    recno_ = count_;
    record_ = blank;
    state_ = State::Append;
    eof_ = bof_ = false;
    position_.reset();
}

std::string DbfTable::storedForm(const std::string& record) const {
    std::string stored = record;
    if (cipher_)
        cipher_->encode(stored);
    return stored;
}

void DbfTable::deleteRecord() {
    edit();
    record_[0] = '*';
    post();
}

void DbfTable::recall() {
    edit();
    record_[0] = ' ';
    post();
}

void DbfTable::pack(const ProgressFn& progress) {
    checkWritable();
    if (options_.mode != OpenMode::Exclusive)
        throw Error(path_, "pack needs exclusive use of the table");
    post();
    flushAppends();
    dropCache();
    const std::size_t rl = header_.recordLength();
    const std::uint32_t total = count_;
    const std::uint32_t perChunk =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kPackChunkBytes / rl));
    std::string chunk, kept;
    std::uint32_t written = 0;
    // Records only move down, and a chunk is read before any record of it is overwritten.
    for (std::uint32_t first = 1; first <= total; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, total - first + 1);
        chunk.resize(std::size_t{n} * rl);
        file_->readExact(recordOffset(first), chunk.data(), chunk.size());
        kept.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            const char status = chunk[std::size_t{i} * rl];
            const bool deleted = status == '*' || (cipher_ && status == 'D');
            if (!deleted)
                kept.append(chunk, std::size_t{i} * rl, rl);
        }
        if (!kept.empty())
            file_->writeAt(recordOffset(written + 1), kept.data(), kept.size());
        written += static_cast<std::uint32_t>(kept.size() / rl);
        if (progress)
            progress(static_cast<int>(std::uint64_t{first + n - 1} * 100 / total));
    }
    const char eofMark = kEndOfFile;
    file_->writeAt(recordOffset(written + 1), &eofMark, 1);
    file_->truncate(recordOffset(written + 1) + 1);
    count_ = written;
    writeHeader();
    for (RecordWriteListener* listener : listeners_)
        listener->tablePacked();
    if (progress)
        progress(100);
    goTop();
}

void DbfTable::addListener(RecordWriteListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void DbfTable::removeListener(RecordWriteListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace xbase
