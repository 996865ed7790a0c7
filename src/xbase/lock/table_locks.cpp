/*
 * Chooses the schemes a table is locked in from its family, its structural-index flag and the
 * policy. For each kind of lock it keeps the exact ranges it took, so each is released with the
 * same offset and length. The header lock nests by a depth count. Record locks are kept in a map
 * by record number, one entry per record whatever the number of calls. The whole-table lock drops
 * every record lock and, while held, makes record requests succeed without touching the file.
 * Tables and records where the two FoxPro variants' bytes would meet are refused with an Error.
 */
#include "xbase/lock/table_locks.h"

#include <algorithm>
#include <string>

#include "xbase/error.h"
#include "xbase/lock/lock_attempt.h"

namespace xbase {

namespace {

void addFox(std::vector<TableScheme>& out, bool structuralIndexFlag, const LockPolicy& policy) {
    // Structural first, so every lock call takes the variants in that order.
    if (policy.foxVariants == FoxVariants::Both) {
        out.push_back(TableScheme::FoxStructural);
        out.push_back(TableScheme::FoxPlain);
    } else {
        out.push_back(structuralIndexFlag ? TableScheme::FoxStructural : TableScheme::FoxPlain);
    }
}

// The first byte of the structural variant's table range. The plain variant puts a record's
// lock at its header byte (0x40000000) plus the record's file offset, so from about 896 MiB of
// table on its record bytes run into the structural variant's and a lock would mean two different
// records.
constexpr std::uint64_t kVariantsMeet = 0x77FFFFFF;

bool locksBothFoxVariants(const std::vector<TableScheme>& schemes) {
    return std::count(schemes.begin(), schemes.end(), TableScheme::FoxStructural) > 0 &&
           std::count(schemes.begin(), schemes.end(), TableScheme::FoxPlain) > 0;
}

std::string variantsAdvice() {
    return "the two FoxPro lock variants overlap beyond 896 MiB of table; lock it only in the "
           "variant its structural-index flag names";
}

}  // namespace

std::vector<TableScheme> tableSchemes(LockFamily family, bool structuralIndexFlag,
                                      const LockPolicy& policy) {
    std::vector<TableScheme> out;
    // An NSX table with ClipperAndFox and Both gets Clipper, FoxStructural, FoxPlain. A CDX table
    // ignores nsxSchemes and gets only FoxPro variants. An NSX table with Fox gets no Clipper.
    if (family == LockFamily::Nsx && policy.nsxSchemes != NsxSchemes::Fox)
        out.push_back(TableScheme::Clipper);
    if (family == LockFamily::Cdx || policy.nsxSchemes != NsxSchemes::Clipper)
        addFox(out, structuralIndexFlag, policy);
    return out;
}

TableLocks::TableLocks(File& dbf, LockFamily family, bool structuralIndexFlag,
                       std::uint32_t headerLength, std::uint32_t recordLength, LockPolicy policy)
    : file_(dbf),
      schemes_(tableSchemes(family, structuralIndexFlag, policy)),
      geometry_{headerLength, recordLength},
      policy_(policy) {
    // Checked against the file's size at construction. A record added later is checked in
    // tryLockRecord.
    if (locksBothFoxVariants(schemes_) &&
        headerLockRange(TableScheme::FoxPlain, geometry_).offset + file_.size() > kVariantsMeet) {
        throw Error(file_.path(), "table of " + std::to_string(file_.size()) +
                                      " bytes cannot be shared: " + variantsAdvice());
    }
}

TableLocks::~TableLocks() {
    // Quiet releases, so the destructor never throws even if one range fails.
    unlockAllQuietly(file_, headerHeld_);
    for (const auto& [recno, ranges] : records_)
        unlockAllQuietly(file_, ranges);
    unlockAllQuietly(file_, fileHeld_);
}

// A range is dropped only when a single held table range covers it whole.
std::vector<LockRange> TableLocks::uncovered(const std::vector<LockRange>& wanted) const {
    std::vector<LockRange> out;
    for (const LockRange& r : wanted) {
        const bool covered = std::any_of(fileHeld_.begin(), fileHeld_.end(),
                                         [&](const LockRange& f) { return f.covers(r); });
        if (!covered)
            out.push_back(r);
    }
    return out;
}

void TableLocks::lockHeader() {
    if (headerDepth_ > 0) {
        ++headerDepth_;
        return;
    }
    std::vector<LockRange> wanted;
    for (TableScheme s : schemes_)
        wanted.push_back(headerLockRange(s, geometry_));
    // For an NSX table in all three schemes, the held table range runs from 1 000 000 001 to
    // 0x7FFFFFFD. That range contains the FoxPlain header byte 0x40000000, which is then left out.
    std::vector<LockRange> ranges = uncovered(wanted);
    // If this throws, headerHeld_ and headerDepth_ are unchanged, so nothing is recorded as held.
    lockAllWaiting(file_, ranges, true, policy_, "header lock");
    headerHeld_ = std::move(ranges);
    headerDepth_ = 1;
}

void TableLocks::unlockHeader() {
    // An unlock at depth zero is ignored. Of nested locks, only the last unlock releases.
    if (headerDepth_ == 0 || --headerDepth_ > 0)
        return;
    // The bookkeeping is emptied before unlockAll, so a throwing release still leaves the header
    // recorded as not held.
    std::vector<LockRange> held = std::move(headerHeld_);
    headerHeld_.clear();
    unlockAll(file_, held);
}

void TableLocks::checkRecno(std::uint32_t recno) const {
    if (recno == 0 || recno > kMaxLockableRecord)
        throw Error(file_.path(), "record " + std::to_string(recno) + " cannot be locked");
}

bool TableLocks::tryLockRecord(std::uint32_t recno) {
    checkRecno(recno);
    // Done before the already-locked shortcut, so even a table lock does not exempt such a record.
    // With header 264 and record length 1000, record 939 525 is the first one refused.
    if (locksBothFoxVariants(schemes_) &&
        recordLockRange(TableScheme::FoxPlain, geometry_, recno).end() > kVariantsMeet) {
        throw Error(file_.path(),
                    "record " + std::to_string(recno) + " cannot be locked: " + variantsAdvice());
    }
    // No per-record count: one unlockRecord drops a record however many times it was locked.
    if (fileLocked_ || records_.count(recno) != 0)
        return true;
    std::vector<LockRange> ranges;
    for (TableScheme s : schemes_)
        ranges.push_back(recordLockRange(s, geometry_, recno));
    // One attempt. On refusal nothing is recorded and nothing stays locked.
    if (!tryLockAll(file_, ranges, true))
        return false;
    records_.emplace(recno, std::move(ranges));
    return true;
}

void TableLocks::lockRecord(std::uint32_t recno) {
    checkRecno(recno);
    if (fileLocked_ || records_.count(recno) != 0)
        return;
    std::vector<LockRange> ranges;
    for (TableScheme s : schemes_)
        ranges.push_back(recordLockRange(s, geometry_, recno));
    // Unlike tryLockRecord, waits per policy and throws LockError on timeout.
    lockAllWaiting(file_, ranges, true, policy_,
                   "lock of record " + std::to_string(recno) + " (held by another user)");
    records_.emplace(recno, std::move(ranges));
}

void TableLocks::unlockRecord(std::uint32_t recno) {
    auto it = records_.find(recno);
    if (it == records_.end())
        return;
    std::vector<LockRange> held = std::move(it->second);
    // Erased before the release, so a failed unlock does not leave the record recorded as held.
    records_.erase(it);
    unlockAll(file_, held);
}

void TableLocks::unlockAllRecords() {
    std::map<std::uint32_t, std::vector<LockRange>> held;
    // records_ is emptied first. Every record's release is attempted, and the first error is
    // rethrown afterwards.
    held.swap(records_);
    std::exception_ptr first;
    for (const auto& [recno, ranges] : held) {
        try {
            unlockAll(file_, ranges);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

bool TableLocks::recordLocked(std::uint32_t recno) const {
    // Under the table lock every record counts as locked.
    return fileLocked_ || records_.count(recno) != 0;
}

std::vector<std::uint32_t> TableLocks::lockedRecords() const {
    std::vector<std::uint32_t> out;
    out.reserve(records_.size());
    for (const auto& entry : records_)
        out.push_back(entry.first);
    return out;
}

bool TableLocks::tryLockFile() {
    if (fileLocked_)
        return true;
    if (headerDepth_ > 0)
        throw Error(file_.path(), "the table lock was requested while the header lock is held");
    // Record locks are dropped before the table lock is tried, and they stay dropped if it is
    // refused.
    unlockAllRecords();
    // In an NSX table with all three schemes, the Clipper table range (1 000 000 001 up to 2 000
    // 000 000) also overlaps the FoxPro ones, so merging yields one range ending just below
    // 0x7FFFFFFE.
    std::vector<LockRange> wanted;
    for (TableScheme s : schemes_)
        wanted.push_back(fileLockRange(s));
    // The FoxPro variants' table ranges overlap (the plain one contains the structural one),
    // so the union is locked; it holds exactly the same bytes.
    std::vector<LockRange> ranges = mergeRanges(std::move(wanted));
    if (!tryLockAll(file_, ranges, true))
        return false;
    fileHeld_ = std::move(ranges);
    // Set only after every range is taken, so a refusal leaves the table unlocked in both
    // bookkeeping and file.
    fileLocked_ = true;
    return true;
}

void TableLocks::unlockFile() {
    if (!fileLocked_)
        return;
    // Throws before changing anything, so the table lock stays held and recorded.
    if (headerDepth_ > 0)
        throw Error(file_.path(), "the table lock was released while the header lock is held");
    std::vector<LockRange> held = std::move(fileHeld_);
    fileHeld_.clear();
    // Cleared before unlockAll, so a throwing release still ends the table lock in the
    // bookkeeping.
    fileLocked_ = false;
    unlockAll(file_, held);
}

}  // namespace xbase
