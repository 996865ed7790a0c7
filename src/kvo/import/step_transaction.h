#pragma once
// Writes of the reading phase that are no document's (the VAT tariff materials, their new
// names, the numbering scheme) as one engine transaction each, so that a run killed in the
// middle of one leaves none of it or all of it, and the next run does it again or finds it done.
// Settings that describe what such a step wrote are written after it, never inside it.

#include <utility>
#include <vector>

#include "xbase/journal/transaction.h"

namespace kvo {

template <typename Step>
void inOneTransaction(std::vector<xbase::Transactional*> members, Step&& step) {
    if (members.empty()) {
        step();
        return;
    }
    xbase::Transaction transaction(std::move(members));
    transaction.begin();
    std::forward<Step>(step)();
    transaction.commit();  // a failure in the step leaves it to the destructor to roll back
}

}  // namespace kvo
