#pragma once
// A File that holds no data and only records lock calls. It behaves like a Windows handle:
// a range overlapping one this file already holds is a fault, and an unlock must name exactly
// a range that was locked. Ranges held by "another program" can be set to refuse locks.

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/lock/lock_scheme.h"

namespace xbase::test {

struct LockCall {
    bool lock = true;  // false: unlock
    LockRange range;
    bool exclusive = true;
    bool granted = true;
    friend bool operator==(const LockCall&, const LockCall&) = default;
};

class FakeLockFile : public File {
  public:
    explicit FakeLockFile(std::string path = "TABLE.DBF") : File(std::move(path)) {}

    std::vector<LockCall> calls;
    std::vector<LockRange> held;
    std::vector<std::string> faults;     // misuse seen: double locks, unknown unlocks
    std::vector<LockRange> otherHolder;  // ranges another program holds
    int refuseNext = 0;                  // refuse this many upcoming tryLock calls
    std::uint64_t fileSize = 0;          // what size() reports

    std::size_t doReadAt(std::uint64_t, void*, std::size_t) override { return 0; }
    void doWriteAt(std::uint64_t, const void*, std::size_t) override {
        throw Error(path(), "fake file is not writable");
    }
    std::uint64_t doSize() override { return fileSize; }
    void doTruncate(std::uint64_t) override {}
    void doSync() override {}

    bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
        const LockRange r{offset, length};
        for (const LockRange& h : held) {
            if (h.overlaps(r))
                faults.push_back("overlapping own lock at " + std::to_string(offset));
        }
        bool granted = true;
        if (refuseNext > 0) {
            --refuseNext;
            granted = false;
        }
        for (const LockRange& o : otherHolder) {
            if (o.overlaps(r))
                granted = false;
        }
        calls.push_back({true, r, exclusive, granted});
        if (granted)
            held.push_back(r);
        return granted;
    }

    void doUnlock(std::uint64_t offset, std::uint64_t length) override {
        const LockRange r{offset, length};
        calls.push_back({false, r, true, true});
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (*it == r) {
                held.erase(it);
                return;
            }
        }
        faults.push_back("unlock of a range not held at " + std::to_string(offset));
    }

    // Granted lock calls only, in order.
    std::vector<LockRange> grantedLocks() const {
        std::vector<LockRange> out;
        for (const LockCall& c : calls) {
            if (c.lock && c.granted)
                out.push_back(c.range);
        }
        return out;
    }
};

}  // namespace xbase::test
