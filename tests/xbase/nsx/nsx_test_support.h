#pragma once
// Helpers of the NSX tests: the reference files and manifests, records of the reference tables
// as a RecordSource, and NSX files held in a MemoryFileSystem.

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "xbase/dbf/dbf_table.h"
#include "xbase/index/expr_key_maker.h"
#include "xbase/index/key_maker.h"
#include "xbase/index/nsx/nsx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase::nsx::test {

inline std::string fixturePath(const std::string& name) {
    return std::string(KVO_TEST_DATA_DIR) + "/xbase/nsx/" + name;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline nlohmann::json manifest(const std::string& table) {
    return nlohmann::json::parse(readBytes(fixturePath(table + ".json")));
}

inline std::string fromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The tables with an index file, as named by their manifests.
inline const std::vector<std::string>& indexedTables() {
    static const std::vector<std::string> tables = {"EMPTY", "ONEREC",  "POPA", "RACN",
                                                    "KNZR",  "KVOKONV", "RACP"};
    return tables;
}

// A reference table opened read-only, its records as a RecordSource (optionally only the
// first `limit` records) and a key factory compiled against its fields.
class ReferenceTable : public RecordSource {
  public:
    explicit ReferenceTable(const std::string& table) {
        DbfOptions options;
        options.mode = OpenMode::ReadOnly;
        options.family = LockFamily::Nsx;
        dbf_ = DbfTable::open(fixturePath(table + ".DBF"), options);
        keys_ = std::make_unique<ExprKeyMakerFactory>(*dbf_);
        limit_ = dbf_->recordCount();
    }
    const KeyMakerFactory& keys() const { return *keys_; }
    void setLimit(std::uint32_t limit) { limit_ = limit; }

    std::uint32_t recordCount() override { return limit_; }
    std::string_view record(std::uint32_t recno) override {
        dbf_->go(recno);
        current_ = std::string(dbf_->recordBytes());
        return current_;
    }

  private:
    std::unique_ptr<DbfTable> dbf_;
    std::unique_ptr<ExprKeyMakerFactory> keys_;
    std::uint32_t limit_ = 0;
    std::string current_;
};

// Every entry of an order, walked from first() with next().
inline std::vector<KeyEntry> walkForward(Order& order) {
    std::vector<KeyEntry> out;
    for (auto e = order.first(); e; e = order.next(*e))
        out.push_back(*e);
    return out;
}

inline std::vector<KeyEntry> manifestKeys(const nlohmann::json& tag) {
    std::vector<KeyEntry> out;
    for (const auto& k : tag.at("keys"))
        out.push_back({fromHex(k.at(1).get<std::string>()), k.at(0).get<std::uint32_t>()});
    return out;
}

}  // namespace xbase::nsx::test
