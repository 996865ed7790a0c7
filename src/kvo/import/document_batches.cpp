/*
 * Groups document writes into engine transactions. startDocument() opens a group when none is open
 * and saves the run's counters and totals, documentDone() commits the group once it is full or old
 * enough, and abandon() rolls it back and restores the saved values. The transaction object is
 * created once and reused by begin() for each later group.
 */
#include "kvo/import/document_batches.h"

namespace kvo {

DocumentBatches::DocumentBatches(ImportContext& ctx, Limits limits) : ctx_(ctx), limits_(limits) {}

DocumentBatches::~DocumentBatches() {
    abandon();
    transaction_.reset();
}

void DocumentBatches::startDocument() {
    // A document started inside an open group joins it, so the saved counters are those from when
    // the group began.
    if (transaction_ && transaction_->active())
        return;
    if (!transaction_) {
        xbase::TransactionOptions options;
        options.durability = limits_.durability;
        options.beforeWriteOut = limits_.beforeWriteOut;
        transaction_ =
            std::make_unique<xbase::Transaction>(ctx_.data.transactionMembers(), options);
    }
    transaction_->begin();
    began_ = std::chrono::steady_clock::now();
    documents_ = 0;
    countersAtStart_ = ctx_.run.counters;
    totalsAtStart_ = ctx_.run.totals;
}

void DocumentBatches::documentDone() {
    ++documents_;
    // With the defaults, a group commits at the documentDone() that brings it to 1000 documents,
    // or at the first one 50 ms or more after the group began.
    if (documents_ >= limits_.maxDocuments ||
        std::chrono::steady_clock::now() - began_ >= limits_.maxTime) {
        finish();
    }
}

void DocumentBatches::finish() {
    if (transaction_ && transaction_->active())
        transaction_->commit();
}

void DocumentBatches::betweenDocuments() {
    if (limits_.betweenGroups && !(transaction_ && transaction_->active()))
        limits_.betweenGroups();
}

void DocumentBatches::abandon() noexcept {
    if (!transaction_ || !transaction_->active())
        return;
    try {
        transaction_->rollback();
        ctx_.run.counters = countersAtStart_;
        ctx_.run.totals = totalsAtStart_;
        // One is added to documents_ for the document in progress, which documentDone() has not
        // counted.
        ctx_.log("Zadnjih " + std::to_string(documents_ + 1) +
                 " dokumentov ni zapisanih (napaka med zapisovanjem).");
    } catch (...) {
    }
}

}  // namespace kvo
