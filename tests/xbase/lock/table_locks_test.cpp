/*
 * Checks TableLocks, which turns header, record and whole-table locks into exclusive byte-range
 * locks on a lock file, one range per locking scheme that the family, the header's structural flag
 * and the policy select. Every test drives a FakeLockFile, which records each lock and unlock
 * call, tracks what is held, lets another holder own given ranges or refuse a number of calls, and
 * notes faults. The tests then compare those calls with the expected offsets. The parameterised
 * suite fixes which bytes each scheme locks and in what order. The remaining tests cover refusal
 * and rollback, retrying and timeouts, nesting, file locks covering records, and tables too large
 * to keep both Fox variants apart.
 */
#include "xbase/lock/table_locks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_lock_file.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using test::FakeLockFile;

// Header and record sizes of the example table: record n starts at file offset kHeader + (n - 1) *
// kRecord, so record 3 is at 97 + 40 = 137.
constexpr std::uint32_t kHeader = 97;
constexpr std::uint32_t kRecord = 20;
// Base offsets as the expected ranges use them: the structural Fox variant locks kFoxTop for the
// header and kFoxTop - n for record n, the plain one locks kFoxPlain plus the header's or record's
// file offset, and the Clipper scheme locks kClipper and kClipper + n.
constexpr std::uint64_t kFoxTop = 0x7FFFFFFE;
constexpr std::uint64_t kFoxPlain = 0x40000000;
constexpr std::uint64_t kClipper = 1'000'000'000;
// Record 3 of the table above in the plain FoxPro variant: base + its own file offset.
constexpr std::uint64_t kPlainRecord3 = kFoxPlain + kHeader + 2 * kRecord;

// A zero wait makes a refused header lock throw after a single try instead of retrying, as
// ZeroWaitTriesTheHeaderOnce shows.
LockPolicy policyOf(FoxVariants fox, NsxSchemes nsx) {
    LockPolicy p;
    p.wait = std::chrono::milliseconds(0);
    p.foxVariants = fox;
    p.nsxSchemes = nsx;
    return p;
}

// One row of the parameterised suite: family and structural flag pick the schemes, and each vector
// lists, in call order, the ranges granted for the header, for record 3 and for the whole table.
struct SchemeCase {
    std::string name;
    LockFamily family;
    bool structuralFlag;
    FoxVariants fox;
    NsxSchemes nsx;
    std::vector<LockRange> header;
    std::vector<LockRange> record3;
    std::vector<LockRange> file;
};

std::vector<SchemeCase> schemeCases() {
    using enum FoxVariants;
    using enum NsxSchemes;
    // Both Fox table ranges end at 0x7FFFFFFE, one byte below kFoxTop: 0x77FFFFFF + 0x07FFFFFF and
    // 0x40000001 + 0x3FFFFFFD. Neither covers a header byte, and both cover the structural record
    // bytes from 0x77FFFFFF upward.
    const LockRange foxFile{0x77FFFFFF, 0x07FFFFFF};
    const LockRange plainFile{0x40000001, 0x3FFFFFFD};
    // Starts just after the header byte kClipper and ends at 2,000,000,000.
    const LockRange clipperFile{kClipper + 1, 1'000'000'000};
    // Where several schemes apply to NSX, the table lock is one range from kClipper + 1 up to
    // 0x7FFFFFFE; because kClipper + 1 lies below kFoxPlain, it covers every scheme's record
    // bytes.
    return {
        {"CdxBothVariants",
         LockFamily::Cdx,
         false,
         Both,
         ClipperAndFox,
         {{kFoxTop, 1}, {kFoxPlain, 1}},
         {{kFoxTop - 3, 1}, {kPlainRecord3, 1}},
         // The plain variant's range contains the structural one: one call covers both.
         {plainFile}},
        {"CdxStructuralFlag",
         LockFamily::Cdx,
         true,
         ByHeaderFlag,
         ClipperAndFox,
         {{kFoxTop, 1}},
         {{kFoxTop - 3, 1}},
         {foxFile}},
        {"CdxNoStructuralFlag",
         LockFamily::Cdx,
         false,
         ByHeaderFlag,
         ClipperAndFox,
         {{kFoxPlain, 1}},
         {{kPlainRecord3, 1}},
         {plainFile}},
        {"NsxAllSchemes",
         LockFamily::Nsx,
         true,
         Both,
         ClipperAndFox,
         {{kClipper, 1}, {kFoxTop, 1}, {kFoxPlain, 1}},
         {{kClipper + 3, 1}, {kFoxTop - 3, 1}, {kPlainRecord3, 1}},
         {{kClipper + 1, 0x7FFFFFFE - (kClipper + 1)}}},
        {"NsxClipperOnly",
         LockFamily::Nsx,
         true,
         Both,
         Clipper,
         {{kClipper, 1}},
         {{kClipper + 3, 1}},
         {clipperFile}},
        {"NsxFoxByFlag",
         LockFamily::Nsx,
         true,
         ByHeaderFlag,
         Fox,
         {{kFoxTop, 1}},
         {{kFoxTop - 3, 1}},
         {foxFile}},
        {"NsxClipperAndFoxByFlag",
         LockFamily::Nsx,
         false,
         ByHeaderFlag,
         ClipperAndFox,
         {{kClipper, 1}, {kFoxPlain, 1}},
         {{kClipper + 3, 1}, {kPlainRecord3, 1}},
         {{kClipper + 1, 0x7FFFFFFE - (kClipper + 1)}}},
    };
}

class SchemeOffsets : public ::testing::TestWithParam<SchemeCase> {};

// Runs header, record 3 and whole-table locking in turn. calls is cleared between phases so that
// grantedLocks sees only the current phase, and after each unlock nothing may stay held.
TEST_P(SchemeOffsets, LocksExactlyTheSchemeBytesInOrderAndReleasesThem) {
    const SchemeCase& c = GetParam();
    FakeLockFile file;
    TableLocks locks(file, c.family, c.structuralFlag, kHeader, kRecord, policyOf(c.fox, c.nsx));

    locks.lockHeader();
    EXPECT_EQ(file.grantedLocks(), c.header);
    locks.unlockHeader();
    EXPECT_TRUE(file.held.empty());

    file.calls.clear();
    ASSERT_TRUE(locks.tryLockRecord(3));
    EXPECT_EQ(file.grantedLocks(), c.record3);
    locks.unlockRecord(3);
    EXPECT_TRUE(file.held.empty());

    file.calls.clear();
    ASSERT_TRUE(locks.tryLockFile());
    EXPECT_EQ(file.grantedLocks(), c.file);
    locks.unlockFile();

    EXPECT_TRUE(file.held.empty());
    EXPECT_TRUE(file.faults.empty()) << file.faults.front();
    // Each recorded call must be exclusive, unlock calls included.
    for (const test::LockCall& call : file.calls)
        EXPECT_TRUE(call.exclusive);
}

// The case name becomes the test name suffix, so names must be unique and must consist only of
// letters, digits and underscores.
std::string schemeName(const ::testing::TestParamInfo<SchemeCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(TableLocks, SchemeOffsets, ::testing::ValuesIn(schemeCases()), schemeName);

// Record 1 traced through each scheme: kFoxTop - 1 = 2,147,483,645; kFoxPlain plus offset 97, with
// no records before it; and kClipper + 1.
TEST(TableLocks, FoxStructuralCountsRecordsDownFromBelowTheHeaderByte) {
    const TableGeometry g{kHeader, kRecord};
    EXPECT_EQ(recordLockRange(TableScheme::FoxStructural, g, 1).offset, 2'147'483'645u);
    EXPECT_EQ(recordLockRange(TableScheme::FoxPlain, g, 1).offset, kFoxPlain + kHeader);
    EXPECT_EQ(recordLockRange(TableScheme::Clipper, g, 1).offset, kClipper + 1);
}

// Whichever lock of a group another program holds, nothing of the group stays locked.
TEST(TableLocks, RecordGroupIsAllOrNothing) {
    // Listed in the order the default NSX lock takes its schemes with the flag set: Clipper, then
    // structural, then plain.
    const std::vector<LockRange> blockers = {
        {kClipper + 3, 1}, {kFoxTop - 3, 1}, {kPlainRecord3, 1}};
    for (const LockRange& blocker : blockers) {
        SCOPED_TRACE(blocker.offset);
        FakeLockFile file;
        file.otherHolder = {blocker};
        TableLocks locks(file, LockFamily::Nsx, true, kHeader, kRecord);
        EXPECT_FALSE(locks.tryLockRecord(3));
        EXPECT_FALSE(locks.recordLocked(3));
        // Locks granted for earlier schemes must have been released again after the refusal.
        EXPECT_TRUE(file.held.empty());
        EXPECT_TRUE(file.faults.empty());
        // The refused call is the last lock call: later schemes are not tried.
        std::size_t lastLock = 0;
        // Unlock calls that roll back earlier grants come after the refused lock, so only lock
        // calls are considered here.
        for (std::size_t i = 0; i < file.calls.size(); ++i) {
            if (file.calls[i].lock)
                lastLock = i;
        }
        EXPECT_EQ(file.calls[lastLock].range, blocker);
        EXPECT_FALSE(file.calls[lastLock].granted);
    }
}

TEST(TableLocks, CdxSecondVariantRefusedReleasesTheFirst) {
    FakeLockFile file;
    file.otherHolder = {{kPlainRecord3, 1}};
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord);
    EXPECT_FALSE(locks.tryLockRecord(3));
    // The structural byte is granted, the plain byte is refused, the structural byte is unlocked,
    // and no call follows.
    const std::vector<test::LockCall> expected = {
        {true, {kFoxTop - 3, 1}, true, true},
        {true, {kPlainRecord3, 1}, true, false},
        {false, {kFoxTop - 3, 1}, true, true},
    };
    EXPECT_EQ(file.calls, expected);
}

TEST(TableLocks, HeaderLockRetriesUntilFree) {
    FakeLockFile file;
    // The fake refuses the next three calls. Retrying every 1 ms, the header lock must still
    // succeed, holding both Fox header bytes.
    file.refuseNext = 3;
    LockPolicy policy;
    policy.retryEvery = std::chrono::milliseconds(1);
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord, policy);
    locks.lockHeader();
    EXPECT_TRUE(locks.headerLocked());
    EXPECT_EQ(file.held.size(), 2u);
    EXPECT_TRUE(file.faults.empty());
}

TEST(TableLocks, HeaderLockTimesOutWithLockErrorAndHoldsNothing) {
    FakeLockFile file("BOOKS/RACN.DBF");
    // kFoxTop is granted but kFoxPlain is refused on every try. Each attempt therefore rolls back
    // and is repeated every 2 ms until the 30 ms wait runs out.
    file.otherHolder = {{kFoxPlain, 1}};
    LockPolicy policy;
    policy.wait = std::chrono::milliseconds(30);
    policy.retryEvery = std::chrono::milliseconds(2);
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord, policy);
    try {
        locks.lockHeader();
        FAIL() << "no LockError";
    } catch (const LockError& e) {
        // The error carries the lock file's name, and its message names the header lock.
        EXPECT_EQ(e.file(), "BOOKS/RACN.DBF");
        EXPECT_NE(std::string(e.what()).find("header lock"), std::string::npos);
    }
    EXPECT_FALSE(locks.headerLocked());
    EXPECT_TRUE(file.held.empty());
    EXPECT_GT(file.calls.size(), 3u);  // it did retry
}

TEST(TableLocks, ZeroWaitTriesTheHeaderOnce) {
    FakeLockFile file;
    // The first header byte tried is refused, and with zero wait no retry follows.
    file.otherHolder = {{kFoxTop, 1}};
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord,
                     policyOf(FoxVariants::Both, NsxSchemes::ClipperAndFox));
    EXPECT_THROW(locks.lockHeader(), LockError);
    EXPECT_EQ(file.calls.size(), 1u);
}

TEST(TableLocks, HeaderLockNests) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord);
    // A second lockHeader only adds to a count; the bytes go only when the count drops back to
    // zero.
    locks.lockHeader();
    locks.lockHeader();
    locks.unlockHeader();
    EXPECT_TRUE(locks.headerLocked());
    EXPECT_EQ(file.held.size(), 2u);
    locks.unlockHeader();
    EXPECT_TRUE(file.held.empty());
}

TEST(TableLocks, RecordLocksAreASetAndReleaseTogether) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord);
    EXPECT_TRUE(locks.tryLockRecord(5));
    EXPECT_TRUE(locks.tryLockRecord(2));
    EXPECT_TRUE(locks.tryLockRecord(5));  // already held: no second lock of the same bytes
    // lockedRecords is sorted ascending, not in locking order.
    EXPECT_EQ(locks.lockedRecords(), (std::vector<std::uint32_t>{2, 5}));
    locks.unlockRecord(7);  // not held: nothing happens
    locks.unlockAllRecords();
    EXPECT_TRUE(locks.lockedRecords().empty());
    EXPECT_TRUE(file.held.empty());
    EXPECT_TRUE(file.faults.empty());
}

TEST(TableLocks, RecordNumbersOutsideTheLockableRangeAreErrors) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord);
    // Record 0 and anything above kMaxLockableRecord are rejected before any call reaches the lock
    // file.
    EXPECT_THROW(locks.tryLockRecord(0), Error);
    EXPECT_THROW(locks.tryLockRecord(kMaxLockableRecord + 1), Error);
    EXPECT_TRUE(file.calls.empty());
}

TEST(TableLocks, FileLockReleasesRecordLocksFirstAndCoversRecords) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Nsx, true, kHeader, kRecord);
    ASSERT_TRUE(locks.tryLockRecord(4));
    // Taking the file lock first releases record 4's own locks, leaving only the single merged NSX
    // table range held.
    ASSERT_TRUE(locks.tryLockFile());
    EXPECT_TRUE(locks.lockedRecords().empty());
    EXPECT_EQ(file.held.size(), 1u);  // only the table range

    const std::size_t before = file.calls.size();
    EXPECT_TRUE(locks.tryLockRecord(9));
    EXPECT_TRUE(locks.recordLocked(9));
    EXPECT_EQ(file.calls.size(), before);  // covered: no call

    // Appending under the table lock: the plain FoxPro header byte lies inside the Clipper
    // table range and is not locked a second time.
    locks.lockHeader();
    EXPECT_EQ(file.grantedLocks().back(), (LockRange{kFoxTop, 1}));
    // The file lock cannot be dropped while the header lock is still held.
    EXPECT_THROW(locks.unlockFile(), Error);
    locks.unlockHeader();
    locks.unlockFile();
    // Records that were only marked locked under the file lock lose the mark when it goes.
    EXPECT_FALSE(locks.recordLocked(9));
    EXPECT_TRUE(file.held.empty());
    EXPECT_TRUE(file.faults.empty()) << file.faults.front();
}

TEST(TableLocks, FileLockRefusedWhenAnotherProgramHoldsARecord) {
    FakeLockFile file;
    file.otherHolder = {{kFoxTop - 100, 1}};  // a FoxPro program's lock on record 100
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord);
    // kFoxTop - 100 lies inside the range the table lock needs, so the lock is refused and nothing
    // stays held.
    EXPECT_FALSE(locks.tryLockFile());
    EXPECT_FALSE(locks.fileLocked());
    EXPECT_TRUE(file.held.empty());
}

TEST(TableLocks, FileLockUnderHeaderLockIsAnError) {
    FakeLockFile file;
    TableLocks locks(file, LockFamily::Cdx, true, kHeader, kRecord);
    locks.lockHeader();
    // A file lock requested while the header lock is held throws rather than being granted.
    EXPECT_THROW(locks.tryLockFile(), Error);
    EXPECT_FALSE(locks.fileLocked());
}

TEST(TableLocks, DestructorReleasesEverything) {
    FakeLockFile file;
    {
        // The header and both records are locked with the flag clear; leaving the scope must
        // release all of them without faults.
        TableLocks locks(file, LockFamily::Nsx, false, kHeader, kRecord);
        locks.lockHeader();
        ASSERT_TRUE(locks.tryLockRecord(1));
        ASSERT_TRUE(locks.tryLockRecord(2));
    }
    EXPECT_TRUE(file.held.empty());
    EXPECT_TRUE(file.faults.empty());
}

// With more than 0x77FFFFFF - 0x40000000 bytes of table, the plain variant's record bytes would
// run into the structural variant's; the offsets used here stay apart for every record a table
// of the suite's size can hold.
TEST(TableLocks, VariantsStayApartForLargeTables) {
    // For record 200,000 of 4000 bytes, the plain byte is 0x40000000 + 97 + 199,999 * 4000 =
    // 1,873,737,921. That is below the structural byte 0x7FFFFFFE - 200,000 = 2,147,283,646 and
    // below the structural table range at 0x77FFFFFF = 2,013,265,919.
    const TableGeometry g{kHeader, 4000};
    const std::uint32_t lastRecord = 200'000;  // 800 MB of records
    const LockRange plain = recordLockRange(TableScheme::FoxPlain, g, lastRecord);
    const LockRange structural = recordLockRange(TableScheme::FoxStructural, g, lastRecord);
    EXPECT_LT(plain.end(), structural.offset);
    EXPECT_LT(plain.end(), fileLockRange(TableScheme::FoxStructural).offset);
}

// Beyond that size both variants cannot be kept apart: a table already that large is refused
// for sharing in both variants, and a record appended beyond it cannot be locked in both. One
// variant alone (by the header flag, or NSX tables in the Clipper scheme) stays usable.
TEST(TableLocks, BothVariantsRefusedWhereTheirBytesWouldMeet) {
    // 939,524,095 bytes; the error message must show this limit.
    constexpr std::uint64_t kLimit = 0x77FFFFFF - kFoxPlain;  // table bytes, about 896 MiB
    const LockPolicy byFlag = policyOf(FoxVariants::ByHeaderFlag, NsxSchemes::ClipperAndFox);
    const LockPolicy clipper = policyOf(FoxVariants::Both, NsxSchemes::Clipper);
    FakeLockFile large;
    // At one byte past the limit, the constructor must refuse both variants with a message naming
    // the table file and the limit.
    large.fileSize = kLimit + 1;
    try {
        TableLocks locks(large, LockFamily::Cdx, true, kHeader, kRecord);
        ADD_FAILURE() << "a table past the limit was locked in both variants";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("TABLE.DBF"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("896 MiB"), std::string::npos) << e.what();
    }
    EXPECT_THROW(TableLocks(large, LockFamily::Nsx, false, kHeader, kRecord), Error);
    // One Fox variant chosen by the header flag, or the Clipper scheme alone for NSX, leaves no
    // two ranges that can meet, so the large file is accepted.
    EXPECT_NO_THROW(TableLocks(large, LockFamily::Cdx, true, kHeader, kRecord, byFlag));
    EXPECT_NO_THROW(TableLocks(large, LockFamily::Nsx, true, kHeader, kRecord, clipper));

    FakeLockFile growing;
    // The file is 2000 bytes below the limit, so the constructor accepts it, while records past
    // its end can still be requested.
    growing.fileSize = kLimit - 100 * kRecord;
    // The last record whose plain lock byte lies below the structural table range.
    const auto lastBelow = static_cast<std::uint32_t>((kLimit - 1 - kHeader) / kRecord + 1);
    TableLocks both(growing, LockFamily::Cdx, true, kHeader, kRecord);
    EXPECT_TRUE(both.tryLockRecord(lastBelow));
    EXPECT_THROW(both.tryLockRecord(lastBelow + 1), Error);
    TableLocks one(growing, LockFamily::Cdx, false, kHeader, kRecord, byFlag);
    // With the flag clear and ByHeaderFlag, only the plain variant is locked, so the same record
    // is allowed.
    EXPECT_TRUE(one.tryLockRecord(lastBelow + 1));
    EXPECT_TRUE(growing.faults.empty()) << growing.faults.front();
}

}  // namespace
}  // namespace xbase
