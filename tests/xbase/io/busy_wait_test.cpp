/*
 * Checks retryWhileBusy against a BusyWait limit: an attempt that returns false is tried again
 * until it returns true or the limit passes, and the call returns which of the two happened. An
 * exception thrown by an attempt leaves the call at once, with no further tries.
 */
#include "xbase/io/busy_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace xbase {
namespace {

// These short durations keep the failing case quick; the tests rely only on them allowing more
// than one attempt.
constexpr BusyWait kShort{std::chrono::milliseconds(20), std::chrono::milliseconds(1)};

TEST(BusyWait, RetriesARefusalUntilItClearsOrTheLimitPasses) {
    int attempts = 0;
    // The fourth attempt succeeds, and no further call follows a success, so the count stops at
    // exactly 4.
    EXPECT_TRUE(retryWhileBusy(kShort, [&] { return ++attempts == 4; }));
    EXPECT_EQ(attempts, 4);

    attempts = 0;
    EXPECT_FALSE(retryWhileBusy(kShort, [&] {
        ++attempts;
        return false;
    }));
    // The count depends on timing; more than one shows that a refusal was retried before the limit
    // ended it.
    EXPECT_GT(attempts, 1);
}

TEST(BusyWait, AFailureWaitingDoesNotCureEndsAtOnce) {
    int attempts = 0;
    EXPECT_THROW(retryWhileBusy(kShort,
                                [&]() -> bool {
                                    ++attempts;
                                    throw std::runtime_error("disk gone");
                                }),
                 std::runtime_error);
    // Exactly one call: the exception is not treated as a refusal to retry.
    EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace xbase
