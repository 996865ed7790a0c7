// Sequential append and read of a table of 1M records of about 200 bytes, measured against the
// raw sequential write and read bandwidth of a file of the same size in the same run.
//   bench_dbf [RECORDS] [FOLDER]     defaults: 1000000, the system's temporary folder
// Targets: read >= 50 %, append >= 25 % of raw. Appends run in exclusive use (buffered) and
// set five fields each; reads walk the natural order, which reads records in blocks. "read+N"
// also decodes one numeric field per record.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/dbf/dbf_table.h"
#include "xbase/file.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes then reads `bytes` bytes in 64 KiB pieces; returns {write s, read s}.
std::pair<double, double> rawBandwidth(const std::filesystem::path& path, std::uint64_t bytes) {
    auto& fs = xbase::FileSystem::native();
    std::vector<char> buffer(64 * 1024, 'x');
    const auto w0 = Clock::now();
    {
        auto f = fs.create(path, xbase::OpenMode::Exclusive);
        for (std::uint64_t at = 0; at < bytes; at += buffer.size())
            f->writeAt(at, buffer.data(), std::min<std::uint64_t>(buffer.size(), bytes - at));
    }
    const double write = secondsSince(w0);
    const auto r0 = Clock::now();
    {
        auto f = fs.open(path, xbase::OpenMode::Exclusive);
        std::uint64_t sum = 0;
        for (std::uint64_t at = 0; at < bytes; at += buffer.size())
            sum += f->readAt(at, buffer.data(), buffer.size());
        if (sum != bytes)
            std::fprintf(stderr, "raw read short: %llu\n", static_cast<unsigned long long>(sum));
    }
    const double read = secondsSince(r0);
    fs.remove(path);
    return {write, read};
}

const std::vector<xbase::FieldSpec> kFields = {
    {"CODE", 'C', 10, 0},  {"NAME", 'C', 40, 0},   {"STREET", 'C', 40, 0}, {"TOWN", 'C', 30, 0},
    {"TAXNO", 'C', 12, 0}, {"AMOUNT", 'N', 14, 2}, {"QTY", 'N', 12, 3},    {"PRICE", 'N', 14, 4},
    {"DAY", 'D', 8, 0},    {"DUE", 'D', 8, 0},     {"OK", 'L', 1, 0},      {"NOTE", 'C', 10, 0}};

void report(const char* what, std::uint32_t records, double seconds, std::uint64_t bytes,
            double rawSeconds) {
    const double mbs = bytes / seconds / 1e6;
    const double raw = bytes / rawSeconds / 1e6;
    std::printf(
        "%-7s %u records in %.3f s: %.0f records/s, %.0f MB/s = %.0f %% of raw (%.0f MB/s)\n", what,
        records, seconds, records / seconds, mbs, 100.0 * mbs / raw, raw);
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t records =
        argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 1000000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    const std::string tag = "bench_dbf_" + std::to_string(::getpid());
    const auto table = folder / (tag + ".DBF");

    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::Exclusive;
    // Each figure is the best of three runs, so that other work on the machine disturbs the
    // engine and the raw figures alike.
    double append = 1e9, read = 1e9, readDecoded = 1e9;
    std::uint64_t bytes = 0;
    for (int run = 0; run < 3; ++run) {
        const auto a0 = Clock::now();
        {
            auto t = xbase::DbfTable::create(table, kFields, options);
            const xbase::Date day = xbase::Date::fromYmd(2024, 5, 17);
            for (std::uint32_t i = 1; i <= records; ++i) {
                t->append();
                t->setText(1, std::to_string(i));
                t->setText(2, "Partner d.o.o.");
                t->setNumber(6, i * 0.25);
                t->setDate(9, day);
                t->setLogical(11, (i & 1) != 0);
            }
            t->commit();
            bytes = std::uint64_t{t->header().recordLength()} * records;
        }
        append = std::min(append, secondsSince(a0));

        // Reading: each record made current and two of its fields looked at; then the same
        // walk decoding one numeric field, which adds the cost of number parsing.
        for (const bool decode : {false, true}) {
            const auto r0 = Clock::now();
            double total = 0;
            std::uint32_t seen = 0;
            {
                auto t = xbase::DbfTable::open(table, options);
                for (t->goTop(); !t->eof(); t->skip()) {
                    seen += t->getRaw(2)[0] == 'P';
                    total += decode ? t->getNumber(6) : t->getRaw(6)[13];
                }
            }
            double& best = decode ? readDecoded : read;
            best = std::min(best, secondsSince(r0));
            if (seen != records)
                std::fprintf(stderr, "read %u of %u records (sum %.2f)\n", seen, records, total);
        }
    }

    double rawWrite = 1e9, rawRead = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto [w, r] = rawBandwidth(folder / (tag + ".raw"), bytes);
        rawWrite = std::min(rawWrite, w);
        rawRead = std::min(rawRead, r);
    }
    report("append", records, append, bytes, rawWrite);
    report("read", records, read, bytes, rawRead);
    report("read+N", records, readDecoded, bytes, rawRead);
    std::filesystem::remove(table);
    return 0;
}
