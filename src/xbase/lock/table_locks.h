#pragma once
// The locks a shared table takes on its DBF file: the header (append) lock, record locks and
// the whole-table lock, each placed at the offsets of every scheme the suite might use, so
// that the suite and this program never change the same data at the same time.
//
// FoxPro-family tables (CDX) are locked in both FoxPro variants by default, the
// with-structural-index variant first; NSX tables additionally in the Clipper scheme, which
// comes first. The order is the same for every table so that two instances of this program
// cannot hold each other's first lock. Every group is taken all or nothing.

#include <cstdint>
#include <map>
#include <vector>

#include "xbase/file.h"
#include "xbase/lock/lock_policy.h"
#include "xbase/lock/lock_scheme.h"
#include "xbase/lock/memo_lock.h"

namespace xbase {

enum class LockFamily { Cdx, Nsx };

// The schemes a table of `family` is locked in, in acquisition order.
std::vector<TableScheme> tableSchemes(LockFamily family, bool structuralIndexFlag,
                                      const LockPolicy& policy);

// Locks of one open table. Not thread-safe; one owner. `dbf` must outlive this object and be
// the one File through which the table is read and written (locks belong to an open file).
// The destructor releases whatever is still held and never throws.
class TableLocks {
  public:
    // `structuralIndexFlag`: bit 0x01 of header byte 28. `headerLength` and `recordLength`
    // from the table header (the FoxPro variant without a structural index locks the
    // record's own file offset). Throws xbase::Error when both FoxPro variants are to be
    // locked but the table is already so large (about 896 MiB) that their bytes overlap.
    TableLocks(File& dbf, LockFamily family, bool structuralIndexFlag, std::uint32_t headerLength,
               std::uint32_t recordLength, LockPolicy policy = {});
    ~TableLocks();
    TableLocks(const TableLocks&) = delete;
    TableLocks& operator=(const TableLocks&) = delete;

    // The header/append lock. Waits per policy; throws LockError on timeout. Nests: each call
    // needs one unlockHeader, the lock goes at the last.
    void lockHeader();
    void unlockHeader();
    bool headerLocked() const { return headerDepth_ > 0; }

    // One try, no waiting. True when the record is locked by this object afterwards (also when
    // it already was, or the whole table is locked). Throws xbase::Error when recno is 0 or
    // above kMaxLockableRecord, or when both FoxPro variants are locked and the record lies
    // where their bytes overlap. One unlockRecord releases it, however often it was locked.
    bool tryLockRecord(std::uint32_t recno);
    // Like tryLockRecord, but waits per policy while another holder has the record; throws
    // LockError naming the file and the record on timeout.
    void lockRecord(std::uint32_t recno);
    void unlockRecord(std::uint32_t recno);
    void unlockAllRecords();
    bool recordLocked(std::uint32_t recno) const;
    // Record numbers holding their own locks, ascending (records covered by the file lock are
    // not listed).
    std::vector<std::uint32_t> lockedRecords() const;

    // The whole-table lock, one try. Record locks held by this object are released first
    // (they would overlap the table range; the table lock covers them), also when the try
    // fails. REQUIRES: the header lock is not held (throws xbase::Error otherwise).
    bool tryLockFile();
    // Releases the table lock. REQUIRES: the header lock is not held, since part of it may
    // rest on the table range (throws xbase::Error otherwise).
    void unlockFile();
    bool fileLocked() const { return fileLocked_; }

    const std::vector<TableScheme>& schemes() const { return schemes_; }

  private:
    // The ranges of `wanted` that the table lock does not already cover.
    std::vector<LockRange> uncovered(const std::vector<LockRange>& wanted) const;
    void checkRecno(std::uint32_t recno) const;

    File& file_;
    std::vector<TableScheme> schemes_;
    TableGeometry geometry_;
    LockPolicy policy_;

    int headerDepth_ = 0;
    std::vector<LockRange> headerHeld_;  // the header ranges actually locked
    std::map<std::uint32_t, std::vector<LockRange>> records_;
    bool fileLocked_ = false;
    std::vector<LockRange> fileHeld_;
};

}  // namespace xbase
