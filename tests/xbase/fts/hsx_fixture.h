/*
 * Loads a reference full-text file and its JSON manifest from the test data folder into an
 * HsxFixture. The manifest gives the create parameters, the header fields, each entry's number,
 * deleted flag, text and stored bytes, and each search's query with its expected result lists.
 * Texts come as UTF-8 and are turned into CP852 bytes. Queries and entry bytes come as hex.
 * hsxFixtureNames lists the files the parametrized tests run over.
 */
#pragma once
// The reference full-text files and their manifests (tests/data/xbase/nsx/*.hsx(.json)).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "xbase/codepage/codepage.h"

namespace xbase::fts::test {

struct FixtureEntry {
    std::uint32_t number = 0;
    bool deleted = false;
    std::string text;  // CP852 bytes, as the file was built from
    // The entry's stored signature bytes, which the signature tests compare with a recomputed
    // signature.
    std::vector<std::uint8_t> bytes;
};

struct FixtureSearch {
    std::string query;  // CP852 bytes
    std::vector<std::uint32_t> candidates, candidatesNotDeleted, verified;
};

struct HsxFixture {
    std::string name;
    nlohmann::json create;  // create_parameters
    nlohmann::json header;
    std::vector<FixtureEntry> entries;
    std::vector<FixtureSearch> searches;
    std::vector<std::uint8_t> fileBytes;
};

// Reads two hex digits per byte, so an odd trailing digit is dropped: "0a1" gives {0x0a}. A
// non-hex pair makes std::stoi throw.
inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<std::uint8_t> readBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline HsxFixture loadHsxFixture(const std::string& name) {
    // KVO_TEST_DATA_DIR must be defined by the build. Both the .json manifest and the file itself
    // are found under this base path.
    const std::string base = std::string(KVO_TEST_DATA_DIR) + "/xbase/nsx/" + name;
    std::ifstream in(base + ".json");
    const auto j = nlohmann::json::parse(in);
    HsxFixture f;
    f.name = name;
    f.create = j.at("create_parameters");
    f.header = j.at("header");
    for (const auto& e : j.at("entries")) {
        f.entries.push_back({e.at("entry").get<std::uint32_t>(), e.at("deleted").get<bool>(),
                             fromUtf8(e.at("text").get<std::string>(), CodePage::Cp852),
                             fromHex(e.at("bytes").get<std::string>())});
    }
    for (const auto& s : j.at("searches")) {
        // Queries are taken from their hex bytes, which keeps high CP852 bytes exact.
        const auto q = fromHex(s.at("query_bytes").get<std::string>());
        f.searches.push_back({std::string(q.begin(), q.end()),
                              s.at("candidates").get<std::vector<std::uint32_t>>(),
                              s.at("candidates_not_deleted").get<std::vector<std::uint32_t>>(),
                              s.at("verified").get<std::vector<std::uint32_t>>()});
    }
    // If the file cannot be read, readBinary returns no bytes, and the byte-for-byte comparisons
    // then fail.
    f.fileBytes = readBinary(base);
    return f;
}

inline const std::vector<std::string>& hsxFixtureNames() {
    static const std::vector<std::string> names = {"popaindx.hsx", "popahs3.hsx"};
    return names;
}

}  // namespace xbase::fts::test
