// Index throughput (CDX, or NSX with the argument "nsx"), in records per second, on real files
// in a temporary folder:
//   1. appending 200 000 records to a table with 3 tags kept up to date;
//   2. creating a tag over 1 000 000 records;
//   3. 1 000 000 random seeks in that tag.
// Usage: bench_cdx [records-for-create] [cdx|nsx]   (defaults 1000000, cdx)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "xbase/index/indexed_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed seconds on the monotonic clock since `since`.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The odd multiplier makes the wrapped 32-bit product distinct for each n, and the remainder keeps
// the value below 1000000007. For example, n = 1 gives 2654435761 − 2 × 1000000007 = 654435747, so
// the key is "K654435747".
std::string code(std::uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "K%09u", (n * 2654435761u) % 1000000007u);
    return text;
}

void report(const char* what, std::uint64_t count, double secs) {
    std::printf("%-34s %9llu in %7.2f s = %10.0f /s\n", what,
                static_cast<unsigned long long>(count), secs, count / secs);
}

// Field positions are looked up once. Each record is posted on its own, and a single commit at the
// end writes back what is still buffered.
void appendRecords(xbase::DbfTable& table, std::uint32_t from, std::uint32_t to) {
    const int codeField = table.fieldPos("CODE");
    const int nameField = table.fieldPos("NAME");
    const int amountField = table.fieldPos("AMOUNT");
    for (std::uint32_t i = from; i < to; ++i) {
        table.append();
        table.setText(codeField, code(i));
        table.setText(nameField, "partner " + std::to_string(i % 9973));
        table.setNumber(amountField, static_cast<double>(i % 100000) / 100.0);
        table.post();
    }
    table.commit();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t total =
        argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 1000000;
    // The append part never asks for more records than the total.
    const std::uint32_t appended = std::min<std::uint32_t>(200000, total);
    const bool nsx = argc > 2 && std::string(argv[2]) == "nsx";
    const std::string ext = nsx ? ".nsx" : ".cdx";
    const auto folder =
        std::filesystem::temp_directory_path() / ("kvo_bench_cdx_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::Exclusive;
    options.family = nsx ? xbase::LockFamily::Nsx : xbase::LockFamily::Cdx;
    std::printf("%s\n", nsx ? "NSX" : "CDX");
    const auto path = folder / "BENCH.DBF";
    xbase::DbfTable::create(
        path, {{"CODE", 'C', 10, 0}, {"NAME", 'C', 30, 0}, {"AMOUNT", 'N', 12, 2}}, options)
        ->close();
    {
        auto t = xbase::IndexedTable::open(path, options);
        // All three tags exist before the append, so each appended record is keyed into three
        // orders.
        t->createTag("bench" + ext, "CODE", "CODE");
        t->createTag("bench" + ext, "NAME", "UPPER(NAME)");
        t->createTag("bench" + ext, "AMOUNT", "AMOUNT");
        auto start = Clock::now();
        appendRecords(t->table(), 0, appended);
        report("append with 3 tags (records)", appended, seconds(start));
        // With the indexes closed, the remaining records are appended without index upkeep. The
        // timed build below then covers all `total` records.
        t->closeIndexes();
        appendRecords(t->table(), appended, total);

        start = Clock::now();
        xbase::Order& tag = t->createTag("big" + ext, "CODE", "CODE");
        report("create tag (records)", total, seconds(start));

        std::mt19937 rng(1);
        std::uint64_t hits = 0;
        start = Clock::now();
        // `rng() % total` only picks numbers that were appended, so every key should be found and
        // match exactly.
        for (std::uint32_t i = 0; i < 1000000; ++i) {
            const std::string key = code(static_cast<std::uint32_t>(rng() % total));
            const auto e = tag.seek(key);
            hits += e && e->key == key;
        }
        report("random seeks (seeks)", 1000000, seconds(start));
        if (hits != 1000000) {
            std::printf("seek missed %llu keys\n", static_cast<unsigned long long>(1000000 - hits));
        }
    }
    // The folder is removed only on a normal return; an exception leaves it behind.
    std::filesystem::remove_all(folder);
    return 0;
}
