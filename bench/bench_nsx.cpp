// NSX index speed: bulk build, inserts in random order, a full walk and random seeks over one
// tag of synthetic 10-byte character keys, in memory (the engine's own work, not the disk's).
// Usage: bench_nsx [records]   (default 200000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xbase/index/nsx/nsx_file.h"
#include "xbase/io/memory_file_system.h"

namespace {

// Builds each key from record bytes 1 to 10, skipping byte 0. For a record " K654435761" that is
// "K654435761".
class FirstBytes : public xbase::KeyMaker {
  public:
    std::optional<std::string> keyOf(const xbase::RecordView& record) const override {
        return std::string(record.recordBytes().substr(1, 10));
    }
};

class FirstBytesFactory : public xbase::KeyMakerFactory {
  public:
    // Every expression gets a 10-byte character shape, the same width FirstBytes cuts.
    xbase::KeyShape shapeOf(std::string_view) const override { return {'C', 10}; }
    std::unique_ptr<xbase::KeyMaker> make(std::string_view, std::string_view,
                                          xbase::KeyShape) const override {
        return std::make_unique<FirstBytes>();
    }
};

class Synthetic : public xbase::RecordSource {
  public:
    explicit Synthetic(std::uint32_t count) : count_(count) {}
    std::uint32_t recordCount() override { return count_; }
    // The returned view points into current_, so it holds only until the next call.
    std::string_view record(std::uint32_t recno) override {
        current_ = recordFor(recno);
        return current_;
    }
    // Multiplies in wrapping 32-bit arithmetic, then keeps nine digits, so keys are not in record
    // order. Example: recno 1 gives 2654435761, mod 1e9 is 654435761, so the record is "
    // K654435761".
    static std::string recordFor(std::uint32_t recno) {
        char text[16];
        std::snprintf(text, sizeof text, " K%09u", (recno * 2654435761u) % 1000000000u);
        return text;
    }

  private:
    std::uint32_t count_;
    std::string current_;
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void report(const char* what, std::uint32_t n, double s) {
    std::printf("%-28s %9u ops %8.3f s %10.0f ops/s\n", what, n, s, n / s);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace xbase::nsx;
    const std::uint32_t n = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 200000;
    const FirstBytesFactory keys;
    xbase::MemoryFileSystem fs;
    Synthetic records(n);

    auto index = NsxFile::create(fs.create("b.nsx", xbase::OpenMode::Exclusive), keys);
    auto t = std::chrono::steady_clock::now();
    // Timed on its own: the tag is built from all n records of the source.
    NsxTag& built = index->createTag({"BUILT", "K", "", false, false}, records);
    report("bulk build", n, seconds(t));

    Synthetic none(0);
    // GROWN starts from an empty source, so its keys come only from the recordWritten calls below.
    NsxTag& grown = index->createTag({"GROWN", "K", "", false, false}, none);
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i)
        order[i] = i + 1;
    // A fixed seed makes the insert order the same on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    t = std::chrono::steady_clock::now();
    for (const std::uint32_t recno : order)
        index->recordWritten(recno, {}, Synthetic::recordFor(recno));
    report("inserts (2 tags, random)", n, seconds(t));

    t = std::chrono::steady_clock::now();
    std::uint32_t walked = 0;
    // The walk stops when first or next returns an empty result.
    for (auto e = built.first(); e; e = built.next(*e))
        ++walked;
    report("walk first..last", walked, seconds(t));

    t = std::chrono::steady_clock::now();
    std::mt19937 rng(2);
    const std::uint32_t seeks = n / 4;
    for (std::uint32_t i = 0; i < seeks; ++i)
        grown.seek(Synthetic::recordFor(1 + rng() % n).substr(1, 6));
    report("seeks", seeks, seconds(t));

    const auto verified = index->verify();
    // Prints the depth of the first two tags in the verifier's report.
    std::printf("file %zu bytes, depth %d / %d\n", fs.contents("b.nsx").size(),
                verified.tags[0].depth, verified.tags[1].depth);
    return 0;
}
