#pragma once
// The import writes documents in engine transactions over every table of the books: a document
// (header, lines, the partners and materials it created, its conversion record) is never split
// between two transactions, and documents are grouped, up to `maxDocuments` of them or
// `maxTime` after the group began, whichever comes first. A crash therefore leaves whole
// documents, and a new run goes on from the conversion table. The time bound is what keeps
// another program's wait on a lock short; the count only bounds what a group holds in memory,
// since every commit costs the disk's flushes whatever the group's size.
//
// When a group has to be given up (an engine failure in the middle of a document), the
// counters and control totals return to where the group began and the run log says how many
// documents went back.

#include <chrono>
#include <functional>
#include <memory>

#include "kvo/import/import_context.h"
#include "xbase/journal/transaction.h"

namespace kvo {

class DocumentBatches {
  public:
    struct Limits {
        std::size_t maxDocuments = 1000;
        std::chrono::milliseconds maxTime{50};
        xbase::Durability durability = xbase::Durability::Power;
        // Before a group's changes reach the books (the run record is made durable there).
        std::function<void()> beforeWriteOut = nullptr;
        // A pause point: between two documents with no group open, where the run serves what
        // the user asked for meanwhile (see betweenDocuments()).
        std::function<void()> betweenGroups = nullptr;
    };

    explicit DocumentBatches(ImportContext& ctx) : DocumentBatches(ctx, Limits{}) {}
    DocumentBatches(ImportContext& ctx, Limits limits);
    // Gives up a group still open (see abandon()).
    ~DocumentBatches();
    DocumentBatches(const DocumentBatches&) = delete;
    DocumentBatches& operator=(const DocumentBatches&) = delete;

    // Before a document's first write: opens a group when none is open.
    void startDocument();
    // After a document's last write: closes the group when it is full or old enough.
    void documentDone();
    // Makes the open group durable (end of a kind, before a window the user may leave open).
    void finish();
    // Called by a kind's loop after each document, once the window has had its events: when
    // the last group is durable and the next not yet begun, `betweenGroups` runs. What it does
    // there is written in transactions of its own, and every table a loop walks keeps its
    // place.
    void betweenDocuments();
    // Takes the open group back.
    void abandon() noexcept;

  private:
    ImportContext& ctx_;
    Limits limits_;
    std::unique_ptr<xbase::Transaction> transaction_;
    std::chrono::steady_clock::time_point began_;
    std::size_t documents_ = 0;
    std::array<int, 10> countersAtStart_{};
    ControlTotals totalsAtStart_;
};

}  // namespace kvo
