// The locks of one open file kept as separate system locks, against a system with the Windows
// rules: a lock conflicts with every overlapping lock when either is exclusive, whichever handle
// holds it, and is released only with exactly its own offset and length.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "xbase/error.h"
#include "xbase/io/lock_segments.h"

namespace xbase {
namespace {

struct SystemLock {
    int owner;
    std::uint64_t offset;
    std::uint64_t length;
    bool exclusive;
};

bool overlap(std::uint64_t a, std::uint64_t an, std::uint64_t b, std::uint64_t bn) {
    return a < b + bn && b < a + an;
}

// One file's lock table on a system with the Windows rules; each Handle is one open handle.
struct WindowsRules {
    std::vector<SystemLock> locks;

    struct Handle final : LockSegments::System {
        Handle(WindowsRules& rules, int owner) : rules(rules), owner(owner) {}
        bool lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
            for (const SystemLock& l : rules.locks) {
                if ((exclusive || l.exclusive) && overlap(l.offset, l.length, offset, length))
                    return false;
            }
            rules.locks.push_back({owner, offset, length, exclusive});
            return true;
        }
        void unlock(std::uint64_t offset, std::uint64_t length) override {
            const auto it =
                std::find_if(rules.locks.begin(), rules.locks.end(), [&](const SystemLock& l) {
                    return l.owner == owner && l.offset == offset && l.length == length;
                });
            if (it == rules.locks.end())
                throw Error("rules", "unlock of a range not locked as such");
            rules.locks.erase(it);
        }
        WindowsRules& rules;
        int owner;
    };

    // 0 free, 1 shared, 2 exclusive: what `owner` holds on `byte` at the system.
    int state(int owner, std::uint64_t byte) const {
        int s = 0;
        for (const SystemLock& l : locks) {
            if (l.owner == owner && overlap(l.offset, l.length, byte, 1))
                s = std::max(s, l.exclusive ? 2 : 1);
        }
        return s;
    }
};

// What the engine expects of a file's locks: each caller's range counts on its own, ranges of
// one file never conflict, and a byte is as strongly locked as the strongest range over it.
struct Expected {
    struct Held {
        int owner;
        std::uint64_t offset;
        std::uint64_t length;
        bool exclusive;
    };
    std::vector<Held> held;

    bool canTake(int owner, std::uint64_t offset, std::uint64_t length, bool exclusive) const {
        return std::none_of(held.begin(), held.end(), [&](const Held& h) {
            return h.owner != owner && (exclusive || h.exclusive) &&
                   overlap(h.offset, h.length, offset, length);
        });
    }
    void release(int owner, std::uint64_t offset, std::uint64_t length) {
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (it->owner == owner && it->offset == offset && it->length == length) {
                held.erase(std::next(it).base());
                return;
            }
        }
    }
    int state(int owner, std::uint64_t byte) const {
        int s = 0;
        for (const Held& h : held) {
            if (h.owner == owner && overlap(h.offset, h.length, byte, 1))
                s = std::max(s, h.exclusive ? 2 : 1);
        }
        return s;
    }
};

TEST(LockSegments, RandomTakesAndReleasesOfTwoHandlesKeepEveryByteAsHeld) {
    WindowsRules rules;
    WindowsRules::Handle handles[2] = {{rules, 0}, {rules, 1}};
    LockSegments files[2] = {{handles[0], "a"}, {handles[1], "b"}};
    Expected expected;
    std::mt19937 rng(7);
    constexpr std::uint64_t kBytes = 24;
    for (int step = 0; step < 4000; ++step) {
        const int owner = static_cast<int>(rng() % 2);
        std::vector<Expected::Held> mine;
        for (const auto& h : expected.held) {
            if (h.owner == owner)
                mine.push_back(h);
        }
        if (!mine.empty() && rng() % 5 < 2) {
            const auto h = mine[rng() % mine.size()];
            files[owner].unlock(h.offset, h.length);
            expected.release(owner, h.offset, h.length);
        } else {
            const std::uint64_t offset = rng() % kBytes;
            const std::uint64_t length = 1 + rng() % 6;
            const bool exclusive = rng() % 2 == 0;
            const bool want = expected.canTake(owner, offset, length, exclusive);
            ASSERT_EQ(files[owner].tryLock(offset, length, exclusive), want) << "step " << step;
            if (want)
                expected.held.push_back({owner, offset, length, exclusive});
        }
        for (int o = 0; o < 2; ++o) {
            for (std::uint64_t b = 0; b < kBytes + 6; ++b)
                ASSERT_EQ(rules.state(o, b), expected.state(o, b))
                    << "step " << step << " owner " << o << " byte " << b;
        }
    }
    // Everything released leaves nothing at the system.
    for (const auto& h : std::vector<Expected::Held>(expected.held))
        files[h.owner].unlock(h.offset, h.length);
    EXPECT_TRUE(rules.locks.empty());
}

// Shared bytes wanted exclusive go up only as a whole; refused, the shared lock is back and
// the other handle still cannot write there.
TEST(LockSegments, RefusedUpgradeKeepsTheSharedLock) {
    WindowsRules rules;
    WindowsRules::Handle mine(rules, 0), theirs(rules, 1);
    LockSegments ours(mine, "a"), other(theirs, "b");
    ASSERT_TRUE(ours.tryLock(10, 10, false));
    ASSERT_TRUE(other.tryLock(18, 1, false));
    EXPECT_FALSE(ours.tryLock(5, 20, true));
    EXPECT_FALSE(other.tryLock(12, 1, true));
    EXPECT_TRUE(other.tryLock(5, 5, true));  // the free bytes taken on the way went back
    other.unlock(18, 1);
    EXPECT_TRUE(ours.tryLock(10, 10, true));
    ours.unlock(10, 10);  // the exclusive holding, taken last, goes; the shared one stays
    EXPECT_FALSE(other.tryLock(15, 1, true));
    EXPECT_TRUE(other.tryLock(15, 1, false));
    other.unlock(15, 1);
    ours.unlock(10, 10);
    EXPECT_TRUE(other.tryLock(15, 1, true));
}

// Another program that takes the bytes in the instant a split releases them makes the lock
// lost: that is reported, never passed over.
TEST(LockSegments, BytesLostWhileSplittingAreReported) {
    struct Thief final : LockSegments::System {
        WindowsRules::Handle& inner;
        WindowsRules::Handle& other;
        bool armed = false;
        Thief(WindowsRules::Handle& in, WindowsRules::Handle& out) : inner(in), other(out) {}
        bool lock(std::uint64_t o, std::uint64_t n, bool x) override { return inner.lock(o, n, x); }
        void unlock(std::uint64_t o, std::uint64_t n) override {
            inner.unlock(o, n);
            if (armed)
                other.lock(o, 1, true);
        }
    };
    WindowsRules rules;
    WindowsRules::Handle mine(rules, 0), theirs(rules, 1);
    Thief thief(mine, theirs);
    LockSegments ours(thief, "T.DBF");
    ASSERT_TRUE(ours.tryLock(100, 10, false));
    thief.armed = true;
    try {
        ours.tryLock(105, 1, true);  // splits the shared segment around byte 105
        FAIL() << "a lost lock passed unnoticed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("T.DBF"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace xbase
