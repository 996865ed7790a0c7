#pragma once
// What a transaction needs from each member of its set (a table, or a table with its index
// files). Implemented by DbfTable and IndexedTable.

#include <filesystem>
#include <vector>

#include "xbase/file.h"

namespace xbase {

class Transaction;

class Transactional {
  public:
    // A member's open files, by the order in which a commit writes them out.
    struct Files {
        std::vector<File*> tables;
        std::vector<File*> memos;
        std::vector<File*> indexes;
    };

    virtual ~Transactional() = default;

    // The table's path: the journal of a set lies beside its first member's table, and a link
    // to it beside every other member's.
    virtual std::filesystem::path transactionPath() const = 0;
    virtual FileSystem& transactionFileSystem() = 0;
    virtual Files transactionFiles() = 0;
    // Writes into the files whatever the member holds back in memory (buffered appends,
    // held index pages). Locks stay as they are.
    virtual void flushForTransaction() = 0;
    // Takes the locks the member holds for a whole transaction (called once the files belong
    // to it, members in the order of their upper-cased table paths).
    virtual void lockForTransaction() = 0;
    // The files went back to what they held before the transaction: drop and re-read what the
    // member keeps of them.
    virtual void reloadAfterRollback() = 0;
    // The transaction the member now belongs to, or nullptr when it ended. Files the member
    // opens or creates meanwhile are given to Transaction::enlist.
    virtual void joinTransaction(Transaction* transaction) = 0;
};

}  // namespace xbase
