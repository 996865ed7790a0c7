// Transactions over a table with a memo and two index files, in memory: commit, rollback (also
// after held changes were written out early), a crash at every write of a commit, the journal
// found through a link, locks held until the end, failing writes, and a cancelled tag build.

#include <gtest/gtest.h>

#include "journal_test_support.h"
#include "xbase/error.h"
#include "xbase/io/fault_file_system.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/journal/journal_records.h"
#include "xbase/journal/recovery.h"

namespace xbase {
namespace {

using namespace journal_test;

class TransactionTest : public ::testing::TestWithParam<IndexKind> {
  protected:
    IndexKind kind() const { return GetParam(); }
    std::unique_ptr<IndexedTable> open(FileSystem& fs, OpenMode mode = OpenMode::Exclusive) {
        return openDocs(fs, "/books/DOCS.DBF", kind(), mode);
    }
    std::size_t journals() {
        std::size_t n = 0;
        for (const auto& name : fs.list("/books"))
            n += name.ends_with(".kvj") ? 1 : 0;
        return n;
    }

    MemoryFileSystem fs;
};

TEST_P(TransactionTest, CommitKeepsEveryChangeAndRollbackPutsEverythingBack) {
    struct Case {
        const char* name;
        std::size_t spillBytes;
        Durability durability;
        OpenMode mode;
    };
    // Shared use keeps changed index pages in memory only inside a transaction.
    const Case cases[] = {
        {"held in memory", 64u << 20, Durability::Power, OpenMode::Exclusive},
        {"written out early", 1, Durability::Power, OpenMode::Exclusive},
        {"process level", 1, Durability::Process, OpenMode::Exclusive},
        {"shared, held in memory", 64u << 20, Durability::Power, OpenMode::ReadWrite},
        {"shared, written out early", 1, Durability::Process, OpenMode::ReadWrite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem books;
        makeDocs(books, "/books", kind(), 40);
        auto t = open(books, c.mode);
        const Contents before = contents(*t);
        std::mt19937 rng(7);
        Transaction txn({t.get()}, {c.durability, c.spillBytes});

        txn.begin();
        for (int i = 0; i < 4; ++i)
            randomChanges(*t, rng, true, i);
        const Contents changed = contents(*t);
        ASSERT_NE(changed, before);
        txn.rollback();
        EXPECT_EQ(contents(*t), before);
        expectIndexesFresh(*t);

        txn.begin();
        for (int i = 0; i < 4; ++i)
            randomChanges(*t, rng, true, i);
        const Contents committed = contents(*t);
        txn.commit();
        EXPECT_EQ(contents(*t), committed);
        t.reset();
        auto again = open(books, c.mode);
        EXPECT_EQ(contents(*again), committed);
        expectIndexesFresh(*again);
    }
}

TEST_P(TransactionTest, JournalIsEmptyBetweenTransactionsAndGoesWithTheObject) {
    makeDocs(fs, "/books", kind(), 5);
    auto t = open(fs);
    {
        Transaction txn({t.get()});
        txn.begin();
        t->table().go(1);
        t->table().setText(3, "CHANGED");
        txn.commit();
        ASSERT_EQ(journals(), 1u);
        EXPECT_FALSE(journal::parseJournal(fs.contents(txn.journalPath())))
            << "the journal still describes a transaction";
    }
    EXPECT_EQ(journals(), 0u);
}

// A journal file is reused: a shorter journal written over a longer one leaves the longer one's
// records behind it. When they happen to start right where the new ones end, only the salt
// tells them apart.
TEST(JournalRecords, RecordsOfAnEarlierJournalPastTheNewOnesAreNotRead) {
    const std::string image(512, 'x');
    auto journalOf = [&](std::uint32_t salt, int images) {
        std::string bytes =
            journal::encodeHeader(salt) + journal::encodeFile({"T.DBF", 4096, false}, salt);
        for (int i = 0; i < images; ++i)
            bytes += journal::encodeImage(0, 512u * static_cast<unsigned>(i), image, salt);
        return bytes;
    };
    std::string file = journalOf(1, 3);
    const std::string shorter = journalOf(2, 1);
    file.replace(0, shorter.size(), shorter);
    const auto parsed = journal::parseJournal(file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->images.size(), 1u);

    // A wiped magic: nothing to roll back. A journal of the first version is still read.
    std::string wiped = journalOf(3, 2);
    wiped.replace(0, journal::kJournalMagic.size(), journal::kJournalMagic.size(), '\0');
    EXPECT_FALSE(journal::parseJournal(wiped));
    std::string first(journal::kJournalMagicV1);
    first += journal::encodeFile({"T.DBF", 4096, false}, 0) + journal::encodeImage(0, 0, image, 0);
    const auto old = journal::parseJournal(first);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->images.size(), 1u);
}

// One journal file serves a transaction object's transactions in turn: a crash anywhere in a
// small transaction that follows a large one leaves the books before or after the small one.
TEST_P(TransactionTest, CrashInASmallTransactionAfterALargeOneLeavesOneOfTheTwoStates) {
    makeDocs(fs, "/books", kind(), 30);
    // Returns the writes of the small transaction; `crashAt` (when given) drops its writes
    // after that many.
    auto run = [&](MemoryFileSystem& base, std::optional<std::uint64_t> crashAt, Contents* before,
                   Contents* after) {
        for (const auto& name : fs.list("/books"))
            base.setContents("/books/" + name, fs.contents("/books/" + name));
        FaultFileSystem faulty(base);
        auto t = open(faulty);
        std::mt19937 rng(5);
        Transaction txn({t.get()}, {Durability::Power, 64u << 20});
        txn.begin();
        for (int i = 0; i < 12; ++i)
            randomChanges(*t, rng, true, i);
        txn.commit();
        if (before)
            *before = contents(*t);
        faulty.reset();
        if (crashAt)
            faulty.crashAfter(*crashAt);
        try {
            txn.begin();
            t->table().go(1);
            t->table().setText(3, "SMALL");
            if (after)
                *after = contents(*t);
            txn.commit();
        } catch (const Error&) {
        }
        return faulty.writeCount();
    };
    Contents before, after;
    MemoryFileSystem whole;
    const std::uint64_t writes = run(whole, std::nullopt, &before, &after);
    ASSERT_NE(before, after);
    for (std::uint64_t n = 0; n <= writes; ++n) {
        SCOPED_TRACE("crash after write " + std::to_string(n));
        MemoryFileSystem base;
        run(base, n, nullptr, nullptr);
        auto t = open(base);
        const Contents now = contents(*t);
        EXPECT_TRUE(now == before || now == after);
        expectIndexesFresh(*t);
        if (::testing::Test::HasFailure())
            break;
    }
}

// A crash at each write of a commit: the dropped writes never happen. Reopening must find the
// table, its memo and both index files either wholly before or wholly after the transaction.
TEST_P(TransactionTest, CrashAtEveryWriteOfACommitLeavesOneOfTheTwoStates) {
    makeDocs(fs, "/books", kind(), 30);
    auto restoreBooks = [&](MemoryFileSystem& target) {
        for (const auto& name : fs.list("/books"))
            target.setContents("/books/" + name, fs.contents("/books/" + name));
    };
    auto run = [&](FileSystem& on, Contents* before, Contents* after) {
        auto t = open(on);
        if (before)
            *before = contents(*t);
        std::mt19937 rng(11);
        Transaction txn({t.get()}, {Durability::Power, 4096});
        txn.begin();
        for (int i = 0; i < 3; ++i)
            randomChanges(*t, rng, true, i);
        if (after)
            *after = contents(*t);
        txn.commit();
    };
    Contents before, after;
    std::uint64_t writes = 0;
    {
        MemoryFileSystem base;
        restoreBooks(base);
        FaultFileSystem counting(base);
        counting.crashAfter(~std::uint64_t{0});
        run(counting, &before, &after);
        writes = counting.writeCount();
    }
    ASSERT_GT(writes, 10u);
    int sawBefore = 0, sawAfter = 0;
    for (std::uint64_t n = 0; n <= writes; ++n) {
        SCOPED_TRACE("crash after write " + std::to_string(n));
        MemoryFileSystem base;
        restoreBooks(base);
        {
            FaultFileSystem faulty(base);
            faulty.crashAfter(n);
            try {
                run(faulty, nullptr, nullptr);
            } catch (const Error&) {
                // A write that vanished can make the running program fail; the files decide.
            }
        }
        auto t = open(base);
        const Contents now = contents(*t);
        EXPECT_TRUE(now == before || now == after);
        sawBefore += now == before;
        sawAfter += now == after;
        expectIndexesFresh(*t);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

// The journal lies beside the first table; opening only the second one still finds it.
TEST_P(TransactionTest, OpeningAnotherMemberFindsTheJournalThroughItsLink) {
    makeDocs(fs, "/books", kind(), 10);
    makeDocs(fs, "/books/other", kind(), 10);
    MemoryFileSystem& base = fs;
    Contents firstBefore, secondBefore;
    {
        auto a = openDocs(base, "/books/DOCS.DBF", kind(), OpenMode::Exclusive);
        auto b = openDocs(base, "/books/other/DOCS.DBF", kind(), OpenMode::Exclusive);
        firstBefore = contents(*a);
        secondBefore = contents(*b);
    }
    {
        FaultFileSystem faulty(base);
        auto a = openDocs(faulty, "/books/DOCS.DBF", kind(), OpenMode::Exclusive);
        auto b = openDocs(faulty, "/books/other/DOCS.DBF", kind(), OpenMode::Exclusive);
        Transaction txn({a.get(), b.get()}, {Durability::Power, 1});
        txn.begin();
        std::mt19937 rng(3);
        for (int i = 0; i < 3; ++i) {
            randomChanges(*a, rng, false, i);
            randomChanges(*b, rng, false, i);
        }
        faulty.crashAfter(0);  // the process stops here: nothing more reaches the files
    }
    auto b = openDocs(base, "/books/other/DOCS.DBF", kind(), OpenMode::Exclusive);
    EXPECT_EQ(contents(*b), secondBefore);
    expectIndexesFresh(*b);
    auto a = openDocs(base, "/books/DOCS.DBF", kind(), OpenMode::Exclusive);
    EXPECT_EQ(contents(*a), firstBefore);
    expectIndexesFresh(*a);
    std::size_t left = 0;
    for (const auto& folder : {"/books", "/books/other"}) {
        for (const auto& name : base.list(folder))
            left += name.ends_with(".kvj") ? 1 : 0;
    }
    EXPECT_EQ(left, 0u);
}

// A journal (or link) file its owner was stopped before naming (killed between creating it and
// the rename) goes when the table is next opened; one whose owner still lives stays.
TEST_P(TransactionTest, OpeningRemovesJournalFilesTheirOwnerNeverNamed) {
    makeDocs(fs, "/books", kind(), 3);
    fs.create("/books/DOCS.DBF-0123456789abcdef.kvj.new", OpenMode::ReadWrite);
    auto live = fs.create("/books/DOCS.DBF-fedcba9876543210.kvj.new", OpenMode::ReadWrite);
    ASSERT_TRUE(live->tryLock(journal::kOwnerLockOffset, 1, true));
    open(fs);
    EXPECT_FALSE(fs.find("/books/DOCS.DBF-0123456789abcdef.kvj.new"));
    EXPECT_TRUE(fs.find("/books/DOCS.DBF-fedcba9876543210.kvj.new"));
}

// A journal rolled back is spent before it is let go: when its removal fails (on Windows another
// program may hold the file), opening the table again does not put the old bytes back over what
// was written since.
TEST_P(TransactionTest, ARolledBackJournalWhoseRemovalFailedIsNotRolledBackAgain) {
    makeDocs(fs, "/books", kind(), 10);
    {
        FaultFileSystem faulty(fs);
        auto t = open(faulty);
        Transaction txn({t.get()}, {Durability::Power, 1});
        txn.begin();
        t->table().append();  // writes the header's record count
        t->table().setText(1, "999999");
        t->table().commit();
        faulty.crashAfter(0);
    }
    std::string journal;
    for (const auto& name : fs.list("/books")) {
        if (name.ends_with(".kvj"))
            journal = "/books/" + name;
    }
    ASSERT_FALSE(journal.empty());
    // The removal is recovery's last write: count them on a copy, then fail that one.
    std::uint64_t writes = 0;
    {
        MemoryFileSystem copy;
        for (const auto& name : fs.list("/books"))
            copy.setContents("/books/" + name, fs.contents("/books/" + name));
        FaultFileSystem counting(copy);
        counting.crashAfter(~std::uint64_t{0});
        ASSERT_TRUE(journal::recover(counting, journal));
        writes = counting.writeCount();
    }
    {
        FaultFileSystem faulty(fs);
        faulty.failWrite(writes);
        EXPECT_THROW(journal::recover(faulty, journal), Error);
    }
    ASSERT_EQ(journals(), 1u);
    // Another program writes the header meanwhile.
    std::string table = fs.contents("/books/DOCS.DBF");
    table[1] = static_cast<char>(table[1] + 1);
    fs.setContents("/books/DOCS.DBF", table);
    open(fs);
    EXPECT_EQ(fs.contents("/books/DOCS.DBF"), table);
    EXPECT_EQ(journals(), 0u);
}

// Another user of the shared table waits until the transaction ends, and then sees all of it.
TEST_P(TransactionTest, OtherUsersWaitForTheWholeTransaction) {
    makeDocs(fs, "/books", kind(), 10);
    auto mine = open(fs, OpenMode::ReadWrite);
    DbfOptions quick = tableOptions(fs, kind(), OpenMode::ReadWrite);
    quick.lockPolicy.wait = std::chrono::milliseconds(0);
    auto theirs = IndexedTable::open("/books/DOCS.DBF", quick);

    Transaction txn({mine.get()});
    txn.begin();
    mine->table().append();
    mine->table().setText(1, "249999");
    mine->table().commit();
    mine->table().go(2);
    mine->table().setText(3, "MINE");
    mine->table().commit();

    EXPECT_EQ(theirs->table().recordCount(), 10u);
    EXPECT_THROW(theirs->table().append(), LockError);
    theirs->table().go(2);
    EXPECT_THROW(theirs->table().edit(), LockError);
    txn.commit();

    EXPECT_EQ(theirs->table().recordCount(), 11u);
    theirs->table().go(2);
    EXPECT_EQ(theirs->table().getText(3), "MINE");
    theirs->table().append();
    theirs->table().setText(1, "240001");
    theirs->table().commit();
    EXPECT_EQ(theirs->table().recordNumber(), 12u);
    theirs->setOrder("KEY");
    EXPECT_TRUE(theirs->table().seek("249999"));
}

// While a transaction keeps an index lock nobody else can write the index, so its accesses
// skip re-reading the file's counters; the next transaction must still see what another user
// wrote between the two.
TEST_P(TransactionTest, NextTransactionSeesWhatAnotherUserWroteBetween) {
    makeDocs(fs, "/books", kind(), 10);
    auto mine = open(fs, OpenMode::ReadWrite);
    auto theirs = open(fs, OpenMode::ReadWrite);
    const auto appendOne = [](IndexedTable& t, int ctrl) {
        t.table().append();
        t.table().setText(1, std::to_string(ctrl));
        t.table().commit();
    };
    Transaction txn({mine.get()});
    for (int round = 0; round < 3; ++round) {
        txn.begin();
        for (int i = 0; i < 5; ++i)
            appendOne(*mine, 249000 + round * 10 + i);
        txn.commit();
        appendOne(*theirs, 248000 + round);
    }
    expectIndexesFresh(*mine);
    mine->setOrder("KEY");
    EXPECT_TRUE(mine->table().seek("248002"));
    EXPECT_EQ(mine->table().recordCount(), 28u);
}

// A write that fails during the commit rolls everything back and the caller hears of it.
TEST_P(TransactionTest, FailingWriteDuringCommitRollsBack) {
    makeDocs(fs, "/books", kind(), 20);
    Contents before;
    {
        auto t = open(fs);
        before = contents(*t);
    }
    for (std::uint64_t n = 1; n <= 12; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails");
        FaultFileSystem faulty(fs);
        auto t = open(faulty);
        Transaction txn({t.get()}, {Durability::Power, 64u << 20});
        txn.begin();
        std::mt19937 rng(5);
        randomChanges(*t, rng, false, 1);
        randomChanges(*t, rng, false, 2);
        faulty.failWrite(n);
        bool failed = false;
        try {
            txn.commit();
        } catch (const Error&) {
            failed = true;
        }
        faulty.reset();
        if (!failed)
            continue;
        EXPECT_FALSE(txn.active());
        EXPECT_EQ(contents(*t), before);
        t.reset();
        auto again = open(fs);
        EXPECT_EQ(contents(*again), before);
        expectIndexesFresh(*again);
    }
}

// A tag build stopped from its progress callback leaves the old tag as it was.
TEST_P(TransactionTest, CancelledTagBuildKeepsTheOldTag) {
    makeDocs(fs, "/books", kind(), 300);
    auto t = open(fs);
    const Contents before = contents(*t);
    const std::string ext(indexExtension(kind()));
    EXPECT_THROW(t->createTag("docsfor" + ext, "BIG", "UPPER(NAZI)+CTRL",
                              [](int percent) {
                                  if (percent >= 50)
                                      throw Error("test", "cancelled");
                              }),
                 Error);
    EXPECT_EQ(contents(*t), before);
    expectIndexesFresh(*t);
    t.reset();
    auto again = open(fs);
    EXPECT_EQ(contents(*again), before);
    expectIndexesFresh(*again);
}

// The files must stay open while the transaction holds them.
TEST_P(TransactionTest, ClosingDuringATransactionIsRefused) {
    makeDocs(fs, "/books", kind(), 3);
    auto t = open(fs);
    Transaction txn({t.get()});
    txn.begin();
    EXPECT_THROW(t->closeIndexes(), Error);
    EXPECT_THROW(t->table().close(), Error);
    txn.commit();
    EXPECT_NO_THROW(t->closeAllIndexes());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransactionTest, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         kindLabel);

}  // namespace
}  // namespace xbase
