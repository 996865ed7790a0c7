// The books' own workload, for each index kind, in records or keys per second:
//   1. appending 200 000 document lines (8 fields) to a table whose one index file holds three
//      tags (CTRL+STR(INDX,5), MATE, DTOS(DATU)+CTRL): in exclusive use; in shared use with a
//      record lock per record; in shared use in transactions of 100 records;
//   2. building the tag CTRL+STR(INDX,5) over 1 000 000 such lines;
//   3. 1 000 000 random seeks of a 6-digit CTRL through the table, the record positioned (in
//      exclusive use, then again in shared use).
//   4. ("disk") the input and output of one such commit without the engine: how long the disk
//      alone takes bounds the rate of transactions on this machine; and what one system call
//      of the kinds a shared write makes many of costs here (a lock taken and released, a
//      512-byte write), which bounds the rate of shared appends and differs a lot between
//      machines of one kind.
// Every appended table is verified afterwards (outside the timing): each tag must hold one key
// per record. Each figure comes twice: per second of elapsed time, and per second of processor
// time this program used (which says more on a machine busy with other work, but leaves out
// time spent waiting for the disk).
// Usage: bench_books [FOLDER] [cdx|nsx|both] [exclusive|shared|transactions|seeks|disk|all]
// (defaults: the system's temporary folder, both kinds, every part; "seeks" includes the build)

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "xbase/index/indexed_table.h"
#include "xbase/journal/transaction.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kAppended = 200000;
constexpr std::uint32_t kBuilt = 1000000;
constexpr std::uint32_t kSeeks = 1000000;
constexpr std::uint32_t kPerTransaction = 100;

// Processor time (user and system) of this process so far, in seconds.
double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The start of a timed piece of work.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double processor = processorSeconds();
};

void report(const char* kind, const char* what, std::uint64_t count, const char* unit,
            const Stopwatch& since) {
    const double wall = std::chrono::duration<double>(Clock::now() - since.wall).count();
    const double processor = processorSeconds() - since.processor;
    std::printf("%s %-28s %8llu %-7s in %6.2f s = %8.0f %s/s (processor %6.2f s = %8.0f/s)\n", kind,
                what, static_cast<unsigned long long>(count), unit, wall, count / wall, unit,
                processor, count / processor);
    std::fflush(stdout);
}

// The document-line table: field positions, and random lines as the import writes them.
class Lines {
  public:
    explicit Lines(xbase::DbfTable& table, std::uint32_t seed) : table_(table), rng_(seed) {
        ctrl_ = table.fieldPos("CTRL");
        indx_ = table.fieldPos("INDX");
        mate_ = table.fieldPos("MATE");
        nazi_ = table.fieldPos("NAZI");
        koli_ = table.fieldPos("KOLI");
        cena_ = table.fieldPos("CENA");
        datu_ = table.fieldPos("DATU");
        opis_ = table.fieldPos("OPIS");
    }

    static std::vector<xbase::FieldSpec> fields() {
        return {{"CTRL", 'C', 6, 0},  {"INDX", 'N', 5, 0},  {"MATE", 'C', 6, 0},
                {"NAZI", 'C', 35, 0}, {"KOLI", 'N', 12, 3}, {"CENA", 'N', 14, 4},
                {"DATU", 'D', 8, 0},  {"OPIS", 'C', 110, 0}};
    }

    // A control number as a caller seeks it.
    std::string randomCtrl() { return std::to_string(240001 + rng_() % 9999); }

    // Fills the current (appended) record as line `n` of the run.
    void fill(std::uint32_t n) {
        const std::uint32_t mate = 1 + rng_() % 99999;
        table_.setText(ctrl_, randomCtrl());
        table_.setNumber(indx_, 1 + n % 99999);
        table_.setText(mate_, std::to_string(mate));
        table_.setText(nazi_, "MATERIAL " + std::to_string(mate));
        table_.setNumber(koli_, static_cast<double>(rng_() % 10000000) / 1000.0);
        table_.setNumber(cena_, static_cast<double>(rng_() % 100000000) / 10000.0);
        table_.setDate(datu_, firstDay_.addDays(rng_() % 731));
        table_.setText(opis_, "line " + std::to_string(n) + " of the bench run");
    }

    int ctrlField() const { return ctrl_; }

  private:
    xbase::DbfTable& table_;
    std::mt19937 rng_;
    const xbase::Date firstDay_ = xbase::Date::fromYmd(2025, 1, 1);
    int ctrl_, indx_, mate_, nazi_, koli_, cena_, datu_, opis_;
};

xbase::DbfOptions optionsFor(xbase::LockFamily family, xbase::OpenMode mode) {
    xbase::DbfOptions options;
    options.family = family;
    options.mode = mode;
    return options;
}

// A new empty table with the three tags in its structural index.
void createBooks(const fs::path& path, xbase::LockFamily family) {
    const auto options = optionsFor(family, xbase::OpenMode::Exclusive);
    xbase::DbfTable::create(path, Lines::fields(), options)->close();
    auto t = xbase::IndexedTable::open(path, options);
    const auto index = t->structuralPath().filename();
    t->createTag(index, "CTRLINDX", "CTRL+STR(INDX,5)");
    t->createTag(index, "MATE", "MATE");
    t->createTag(index, "DATUCTRL", "DTOS(DATU)+CTRL");
    t->closeAllIndexes();
}

// Writes whatever the table and its index files hold back, as a closing caller would.
void flushAll(xbase::IndexedTable& t) {
    t.table().commit();
    for (const auto& f : t.indexFiles())
        f->flush();
}

void appendExclusive(xbase::IndexedTable& t, std::uint32_t count) {
    Lines lines(t.table(), 1);
    for (std::uint32_t n = 0; n < count; ++n) {
        t.table().append();
        lines.fill(n);
        t.table().post();
    }
    flushAll(t);
}

// Each record is appended under the append lock, filled and committed: its record lock goes
// with the commit, as an interactive writer does it.
void appendShared(xbase::IndexedTable& t, std::uint32_t count) {
    Lines lines(t.table(), 2);
    for (std::uint32_t n = 0; n < count; ++n) {
        t.table().append();
        lines.fill(n);
        t.table().commit();
    }
    flushAll(t);
}

// Shared use, one transaction per kPerTransaction records at power-loss durability: each
// commit is on the disk (journal, table, index) before the next transaction starts.
void appendInTransactions(xbase::IndexedTable& t, std::uint32_t count) {
    Lines lines(t.table(), 3);
    xbase::Transaction txn({&t}, {xbase::Durability::Power});
    for (std::uint32_t n = 0; n < count; ++n) {
        if (n % kPerTransaction == 0)
            txn.begin();
        t.table().append();
        lines.fill(n);
        t.table().commit();
        if (n % kPerTransaction == kPerTransaction - 1 || n + 1 == count)
            txn.commit();
    }
}

// Checks that every tag holds one key per record; prints and returns false otherwise.
bool verifyBooks(const fs::path& path, xbase::LockFamily family, std::uint32_t records) {
    auto t = xbase::IndexedTable::open(path, optionsFor(family, xbase::OpenMode::Exclusive));
    bool good = t->table().recordCount() == records;
    for (const auto& f : t->indexFiles()) {
        for (const auto& tag : f->verify().tags)
            good = good && tag.keys == records;
    }
    if (!good)
        std::printf("  %s: the table or its tags do not hold %u records\n", path.c_str(), records);
    return good;
}

using AppendFn = void (*)(xbase::IndexedTable&, std::uint32_t);

bool timeAppend(const char* kind, const char* what, const fs::path& path, xbase::LockFamily family,
                xbase::OpenMode mode, AppendFn append) {
    createBooks(path, family);
    {
        auto t = xbase::IndexedTable::open(path, optionsFor(family, mode));
        const Stopwatch start;
        append(*t, kAppended);
        report(kind, what, kAppended, "records", start);
    }
    return verifyBooks(path, family, kAppended);
}

bool timeTransactions(const char* kind, const fs::path& path, xbase::LockFamily family) {
    createBooks(path, family);
    auto t = xbase::IndexedTable::open(path, optionsFor(family, xbase::OpenMode::ReadWrite));
    const Stopwatch start;
    appendInTransactions(*t, kAppended);
    report(kind, "append shared, transactions", kAppended, "records", start);
    t.reset();
    return verifyBooks(path, family, kAppended);
}

// A table of kBuilt lines without indexes, written in exclusive use.
void createLines(const fs::path& path, xbase::LockFamily family) {
    const auto options = optionsFor(family, xbase::OpenMode::Exclusive);
    auto table = xbase::DbfTable::create(path, Lines::fields(), options);
    Lines lines(*table, 3);
    for (std::uint32_t n = 0; n < kBuilt; ++n) {
        table->append();
        lines.fill(n);
        table->post();
    }
    table->close();
    // The 200 MB just written would otherwise still be on their way to the disk during the
    // build and slow it down; what is measured is the build, not this setup.
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool flushed = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!flushed)
        throw std::runtime_error("cannot flush the lines table to the disk");
}

bool timeSeeks(const char* kind, const char* what, const fs::path& path, xbase::LockFamily family,
               xbase::OpenMode mode) {
    auto t = xbase::IndexedTable::open(path, optionsFor(family, mode));
    t->setOrder("CTRLINDX");
    xbase::DbfTable& table = t->table();
    Lines lines(table, 4);
    std::uint64_t misses = 0;
    const Stopwatch start;
    for (std::uint32_t i = 0; i < kSeeks; ++i) {
        const std::string ctrl = lines.randomCtrl();
        if (!table.seek(ctrl) || table.getRaw(lines.ctrlField()) != ctrl)
            ++misses;
    }
    report(kind, what, kSeeks, "seeks", start);
    if (misses != 0)
        std::printf("  %llu seeks did not position on their control number\n",
                    static_cast<unsigned long long>(misses));
    return misses == 0;
}

// Plain POSIX calls that throw on failure, for the disk part.
void writeAll(int fd, const char* bytes, std::size_t n, off_t at) {
    if (::pwrite(fd, bytes, n, at) != static_cast<ssize_t>(n))
        throw std::runtime_error("a write of the disk part failed");
}
void flushFile(int fd) {
    if (::fdatasync(fd) != 0)
        throw std::runtime_error("a flush of the disk part failed");
}
int createEmpty(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("the disk part cannot create its files");
    return fd;
}

// The disk's share of one commit of kPerTransaction records, as the engine does it at
// power-loss durability, with no engine work around it: the journal (the original bytes of
// `blocks` index blocks) written and flushed; the new records appended to the table and
// `blocks` scattered 512-byte blocks of a 4 MiB index file rewritten, both files flushed side
// by side; the journal's start wiped and flushed. A commit of 100 books lines with three tags
// changes about 270 index blocks (one per key, few of them neighbours).
void timeCommitDisk(const fs::path& folder) {
    constexpr std::size_t kIndexBytes = 4u << 20;
    constexpr std::size_t kBlock = 512;
    constexpr std::size_t kRecord = 197;  // the books line
    constexpr int kCommits = 200;
    const int journal = createEmpty(folder / "DISK.JNL");
    const int table = createEmpty(folder / "DISK.DBF");
    const int index = createEmpty(folder / "DISK.CDX");
    const std::string chunk(1u << 20, 'i');
    for (std::size_t at = 0; at < kIndexBytes; at += chunk.size())
        writeAll(index, chunk.data(), chunk.size(), static_cast<off_t>(at));
    flushFile(index);
    std::mt19937 rng(7);
    const std::string records(kPerTransaction * kRecord, 'r');
    const std::string block(kBlock, 'b');
    off_t tableEnd = 0;
    for (const std::size_t blocks : {std::size_t{100}, std::size_t{270}}) {
        const std::string images(blocks * (kBlock + 32), 'j');
        const Stopwatch start;
        for (int c = 0; c < kCommits; ++c) {
            writeAll(journal, images.data(), images.size(), 0);
            flushFile(journal);
            writeAll(table, records.data(), records.size(), tableEnd);
            tableEnd += static_cast<off_t>(records.size());
            for (std::size_t b = 0; b < blocks; ++b)
                writeAll(index, block.data(), kBlock,
                         static_cast<off_t>(rng() % (kIndexBytes / kBlock) * kBlock));
            std::thread tableFlush([&] { flushFile(table); });
            flushFile(index);
            tableFlush.join();
            writeAll(journal, block.data(), 8, 0);
            flushFile(journal);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start.wall).count();
        std::printf(
            "disk alone, commit changing %3zu index blocks: %6.2f ms = at most %8.0f "
            "records/s in transactions of %u\n",
            blocks, wall * 1000 / kCommits, kCommits * kPerTransaction / wall, kPerTransaction);
    }
    for (const int fd : {journal, table, index})
        ::close(fd);
}

// What the system calls a shared write is made of cost on this machine, each the mean of many
// calls in a row: one that does no work (the bare cost of entering the kernel), an OFD lock
// of one byte taken and released (two calls), and a 512-byte write into a page the system holds.
void timeSystemCalls(const fs::path& folder) {
    constexpr int kCalls = 200000;
    const int fd = createEmpty(folder / "CALLS.DBF");
    const auto perCall = [&](auto&& call) {
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            call(i);
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kCalls;
    };
    const double bare = perCall([](int) { (void)::getppid(); });
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x7FFFFFFE;
    lock.l_len = 1;
    const double locks = perCall([&](int) {
        for (const short type : {F_WRLCK, F_UNLCK}) {
            lock.l_type = type;
            if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
                throw std::runtime_error("a lock of the disk part failed");
        }
    });
    const std::string block(512, 'b');
    const double writes = perCall(
        [&](int i) { writeAll(fd, block.data(), block.size(), static_cast<off_t>(i % 64) * 512); });
    ::close(fd);
    std::printf(
        "system calls: bare %.2f us, lock taken and released %.2f us, 512-byte write %.2f us\n",
        bare, locks, writes);
}

bool runKind(const fs::path& folder, xbase::LockFamily family, const std::string& part) {
    const char* kind = family == xbase::LockFamily::Nsx ? "NSX" : "CDX";
    const auto wanted = [&](const char* name) { return part == "all" || part == name; };
    bool good = true;
    if (wanted("exclusive")) {
        good &= timeAppend(kind, "append exclusive", folder / "APPX.DBF", family,
                           xbase::OpenMode::Exclusive, appendExclusive);
    }
    if (wanted("shared")) {
        good &= timeAppend(kind, "append shared, record locks", folder / "APPS.DBF", family,
                           xbase::OpenMode::ReadWrite, appendShared);
    }
    if (wanted("transactions"))
        good &= timeTransactions(kind, folder / "APPT.DBF", family);
    if (!wanted("seeks"))
        return good;

    const fs::path lines = folder / "LINES.DBF";
    createLines(lines, family);
    {
        auto t = xbase::IndexedTable::open(lines, optionsFor(family, xbase::OpenMode::Exclusive));
        const Stopwatch start;
        t->createTag(t->structuralPath().filename(), "CTRLINDX", "CTRL+STR(INDX,5)");
        t->closeAllIndexes();
        report(kind, "tag build", kBuilt, "keys", start);
    }
    good &= timeSeeks(kind, "seeks exclusive", lines, family, xbase::OpenMode::Exclusive);
    good &= timeSeeks(kind, "seeks shared", lines, family, xbase::OpenMode::ReadWrite);
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string kinds = argc > 2 ? argv[2] : "both";
    const std::string part = argc > 3 ? argv[3] : "all";
    const fs::path folder = base / ("kvo_bench_books_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    bool good = true;
    try {
        if (kinds != "nsx")
            good &= runKind(folder, xbase::LockFamily::Cdx, part);
        if (kinds != "cdx")
            good &= runKind(folder, xbase::LockFamily::Nsx, part);
        if (part == "all" || part == "disk") {
            timeSystemCalls(folder);
            timeCommitDisk(folder);
        }
    } catch (const std::exception& e) {
        std::printf("bench_books: %s\n", e.what());
        good = false;
    }
    fs::remove_all(folder);
    return good ? 0 : 1;
}
