#pragma once
// A table of fixed-length records held in memory, for CDX tests: NAME (C 10) at offset 1 and
// AMOUNT (N 8) at offset 11, deletion flag at 0.

#include <cstdio>
#include <string>
#include <vector>

#include "cdx_test_support.h"
#include "xbase/index/key_maker.h"

namespace xbase::test {

class MemoryTable : public RecordSource {
  public:
    static constexpr int kLength = 19;

    static std::string record(const std::string& name, double amount) {
        char text[32];
        std::snprintf(text, sizeof text, " %-10.10s%8.2f", name.c_str(), amount);
        return std::string(text, kLength);
    }
    static std::unique_ptr<TestKeys> keys() {
        auto k = std::make_unique<TestKeys>();
        k->addField("NAME", TestField{1, 10, 'C'});
        k->addField("AMOUNT", TestField{11, 8, 'N'});
        return k;
    }

    std::uint32_t recordCount() override { return static_cast<std::uint32_t>(rows.size()); }
    std::string_view record(std::uint32_t recno) override { return rows.at(recno - 1); }

    std::vector<std::string> rows;
};

}  // namespace xbase::test
