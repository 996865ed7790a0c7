// Check-and-unpack of a password-protected package against Info-ZIP doing the same job in its
// two passes (`unzip -t`, then `unzip`), on the same archive in the same run.
//   bench_archive [content_megabytes=200] [work_folder=system temp]
// The package holds DBF-like tables written by Info-ZIP `zip -P` (traditional encryption), as
// the invoicing program writes them. Aim: KVO's time <= 0.6 x Info-ZIP's.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "kvo/acquisition/package_unpacker.h"
#include "kvo/ui/scripted_ui.h"

namespace {

namespace fs = std::filesystem;
const std::string kPassword = "bench-Geslo-17";

// Fixed-width records with counters, names and amounts: compresses like real tables (several
// times, not hundreds of times).
void writeTable(const fs::path& file, std::uint64_t bytes, std::uint32_t seed) {
    // Binary mode keeps the "\r\n" line ends exactly as written, so `written` matches the file's
    // size.
    std::ofstream out(file, std::ios::binary);
    // There are eight names, so both `x >> 29` and `(x >> 8) % 8` style picks below stay in range
    // 0..7.
    const char* names[] = {"NOVAK d.o.o.", "KRANJC s.p.",  "HORVAT TRGOVINA", "ZUPAN IN DRUGI",
                           "POTOCNIK",     "KOVACIC d.d.", "MLAKAR STORITVE", "VIDMAR"};
    std::uint32_t x = seed;
    std::string record;
    // The loop stops only once `written` reaches `bytes`, so a file overshoots by less than one
    // record. Each record is 107 bytes while n stays under 10^8. For 200 MB, RACP asks for 70 000
    // 000 bytes and gets 654 206 records = 70 000 042 bytes.
    for (std::uint64_t written = 0, n = 0; written < bytes; ++n) {
        // Linear congruential step; unsigned arithmetic wraps it modulo 2^32, and a fixed seed
        // gives the same table on every run.
        x = x * 1664525u + 1013904223u;
        char line[160];
        const int len =
            std::snprintf(line, sizeof line, " %08llu%-30s%10u.%02u%8u%-40s%05u\r\n",
                          static_cast<unsigned long long>(n), names[x >> 29], (x >> 8) % 100000,
                          x % 100, 20240101 + (x >> 20) % 28, names[(x >> 5) % 8], (x >> 3) % 97);
        out.write(line, len);
        written += static_cast<std::uint64_t>(len);
    }
}

// Wall-clock duration of one call of `job`, on the monotonic clock.
double seconds(const std::function<void()>& job) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Any nonzero status from the shell, such as zip or unzip missing or a wrong password, ends the
// whole benchmark with status 1 before any figure is printed.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << "\n";
        std::exit(1);
    }
}

// Keeps the fastest of `rounds` runs; with zero rounds the result stays 1e300.
double best(int rounds, const std::function<void()>& job) {
    double b = 1e300;
    for (int i = 0; i < rounds; ++i)
        b = std::min(b, seconds(job));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 200;
    const fs::path work =
        (argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) / "kvo-bench-archive";
    // Clearing the folder first keeps leftovers of an earlier run out of the archive and the
    // extraction targets.
    fs::remove_all(work);
    fs::create_directories(work / "src");
    const std::vector<std::pair<std::string, double>> tables = {
        {"RACP.DBF", 0.35}, {"RACN.DBF", 0.15}, {"PRAP.DBF", 0.2}, {"POPA.DBF", 0.1},
        {"STRO.DBF", 0.1},  {"MATE.DBF", 0.05}, {"PERS.DBF", 0.05}};
    std::string list;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // The shares add up to 1.0, so the tables hold about `megabytes` × 10^6 bytes in all. The
        // seed i + 1 gives each table its own content.
        const auto bytes = static_cast<std::uint64_t>(tables[i].second * megabytes * 1e6);
        writeTable(work / "src" / tables[i].first, bytes, static_cast<std::uint32_t>(i + 1));
        list += " " + tables[i].first;
    }
    const fs::path zip = work / "PKG.ZIP";
    // Zipping from inside `src` stores bare file names. `-X` leaves out extra file attributes and
    // `-P` applies the traditional encryption.
    run("cd '" + (work / "src").string() + "' && zip -q -X -P '" + kPassword + "' '" +
        zip.string() + "'" + list);
    std::cout << "package: " << megabytes << " MB of tables, " << fs::file_size(zip) / 1000000
              << " MB archive\n";

    // Every round unpacks into the same target, and a refused package ends the run.
    const double kvo = best(3, [&] {
        kvo::ScriptedUi ui;
        if (!kvo::unpackPackage(zip, work / "kvo" / "FIRMA._P", kPassword, ui).unpacked) {
            std::cerr << "KVO refused the package\n";
            std::exit(1);
        }
    });
    const double infoZip = best(3, [&] {
        // The test pass and the extraction are timed together, as one Info-ZIP round.
        run("unzip -qq -t -P '" + kPassword + "' '" + zip.string() + "'");
        // `-o` overwrites without asking, which rounds two and three need since they extract into
        // the same folder.
        run("unzip -qq -o -P '" + kPassword + "' '" + zip.string() + "' -d '" +
            (work / "unzip").string() + "'");
    });
    std::printf("KVO check+unpack:          %7.3f s\n", kvo);
    std::printf("unzip -t + unzip:          %7.3f s\n", infoZip);
    std::printf("ratio:                     %7.3f (aim <= 0.6)\n", kvo / infoZip);
    fs::remove_all(work);
    return 0;
}
