#pragma once
// All-or-nothing changes over a set of open tables with their memo and index files.
//
//   Transaction txn({&invoices, &lines, &partners});
//   txn.begin();  ... writes through the tables ...  txn.commit();   // or rollback()
//
// Between begin() and the end, every write to a member's files is held in memory (FileOverlay)
// and every lock the members release stays held, so other programs wait rather than see half a
// change. commit() first puts the original bytes of every region it will overwrite into a
// rollback journal beside the first member's table (and a link naming the journal beside every
// other member's table), then writes the files (tables, memos, indexes), then empties the
// journal: that is the moment the transaction counts as done. A crash before it leaves a
// journal that the next open of any member's table rolls back (journal/recovery.h). A
// transaction that holds more than `spillBytes` writes the held changes out early the same
// way, journal first.
//
// Durability::Power also flushes the journal to the disk before the first file is written and
// the files before the journal is emptied, so a power cut is survived too; Durability::Process
// only orders the writes, which survives a killed process.
//
// One owner; not thread-safe. The members must stay open while the transaction is active and
// outlive this object. A member destroyed while the transaction is active (an exception
// unwinding the member before the transaction) rolls it back first and leaves the set; the
// transaction cannot begin again then. The journal file stays (empty) between transactions and
// is removed when the object goes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xbase/file.h"
#include "xbase/file_overlay.h"
#include "xbase/journal/transactional.h"

namespace xbase {

enum class Durability { Process, Power };

struct TransactionOptions {
    Durability durability = Durability::Power;
    // Held changes above this size are written out (journal first) before the commit.
    std::size_t spillBytes = 64u << 20;
    // Called before the first byte of the held changes reaches a file (at the commit and at an
    // early write-out), for a caller that keeps its own record of the changes and must make
    // that record durable first. A throw stops the write-out with the files untouched.
    std::function<void()> beforeWriteOut = nullptr;
};

class Transaction {
  public:
    // REQUIRES: at least one member; every member at most once.
    explicit Transaction(std::vector<Transactional*> members, TransactionOptions options = {});
    // Rolls back an active transaction and removes the journal; errors are swallowed.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // REQUIRES: not active (throws xbase::Error otherwise).
    void begin();
    // Makes every change since begin() durable at once, then releases the held locks. On a
    // failure the transaction is rolled back and the error rethrown.
    void commit();
    // Puts every member's files back as they were at begin() and releases the held locks.
    void rollback();
    bool active() const { return active_; }

    // For members: a file opened (or created, then removed by a rollback) while active.
    void enlist(File& file, bool created);
    // For members going away while they belong to the active transaction: its changes cannot
    // be committed without them, so it is rolled back now (errors swallowed), while the member
    // can still put itself back; then the member leaves the set. Does nothing for an object
    // that is not a member.
    void memberGone(Transactional& member) noexcept;

    // Where the journal lies (beside the first member's table).
    const std::filesystem::path& journalPath() const { return journalPath_; }

  private:
    struct Enlisted {
        std::unique_ptr<FileOverlay> overlay;
        std::filesystem::path path;
        bool created = false;
        int number = -1;  // its number in the journal, once its file record is there
        int order = 0;    // 0 tables, 1 memos, 2 indexes
    };

    void attach(File& file, bool created, int order);
    // Journal first, then the files: what commit and an early write-out share.
    void writeOut();
    void writeJournal();
    // Makes every file the transaction wrote durable (side by side where the file system
    // allows it).
    void syncWritten();
    void openJournal();
    void makeLinks();
    void closeJournal() noexcept;
    void endTransaction();
    void restoreFromJournal();
    // Ends the journal's description of the transaction (after its files are durable, or put
    // back).
    void retireJournal();

    std::vector<Transactional*> members_;
    TransactionOptions options_;
    FileSystem& fs_;
    std::filesystem::path journalPath_;
    std::string id_;
    std::unique_ptr<File> journal_;
    std::uint64_t journalSize_ = 0;
    std::mt19937_64 saltSource_;
    std::uint32_t salt_ = 0;  // of the journal being written
    int described_ = 0;       // file records in the journal
    std::vector<std::filesystem::path> links_;
    std::vector<std::unique_ptr<File>> linkFiles_;
    std::vector<Enlisted> files_;
    std::string journalBuffer_;   // journal bytes not yet written
    std::string originalBuffer_;  // original bytes of one region being journaled
    bool active_ = false;
    bool writingOut_ = false;
    bool memberLost_ = false;  // a member went while active (memberGone)
};

}  // namespace xbase
