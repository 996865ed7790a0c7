#pragma once
// What a company folder holds, in a form two folders can be compared by: every record of every
// table as its field bytes with its deletion mark, every tag of every index file as its
// key/record-number sequence, and every other file as its bytes. Times of day written by a run
// ("hh:nn:ss") are masked, since two runs never write the same ones, and so are the system dates
// of this day and the one before (two runs around midnight write different days).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kvo/app/environment.h"
#include "xbase/date.h"
#include "xbase/error.h"
#include "xbase/hex_text.h"
#include "xbase/index/indexed_table.h"

namespace kvo::batch::test {

struct BooksSnapshot {
    // By upper-case file name: the lines describing the file.
    std::map<std::string, std::vector<std::string>> files;
};

namespace snapshot_detail {

namespace fs = std::filesystem;

inline std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline bool isTimeOfDay(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

inline xbase::DbfOptions readOnly(const fs::path& dbf, IndexKind kind) {
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    options.codePage = upper(dbf.filename().string()) == "KVOKONV.DBF" ? xbase::CodePage::Cp1250
                                                                       : xbase::CodePage::Cp852;
    options.family = kind == IndexKind::Nsx ? xbase::LockFamily::Nsx : xbase::LockFamily::Cdx;
    return options;
}

// A date field holding the day a run was made on: today's, or yesterday's for a run that
// began before midnight.
inline bool isRunDay(std::string_view value) {
    const xbase::Date today = xbase::Date::today();
    return value == today.dtos() || value == today.addDays(-1).dtos();
}

inline std::vector<std::string> tableLines(const fs::path& dbf, IndexKind kind) {
    auto table = xbase::DbfTable::open(dbf, readOnly(dbf, kind));
    std::vector<std::string> lines;
    const std::uint32_t count = table->recordCount();
    for (std::uint32_t recno = 1; recno <= count; ++recno) {
        table->go(recno);
        std::string line = table->deleted() ? "*" : " ";
        for (int f = 1; f <= table->fieldCount(); ++f) {
            const std::string value =
                table->fieldType(f) == 'M' ? table->getMemo(f) : std::string(table->getRaw(f));
            const bool runDay = table->fieldType(f) == 'D' && isRunDay(value);
            line += "|" + (isTimeOfDay(value) ? std::string("<time>")
                           : runDay           ? std::string("<run day>")
                                              : value);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The table an index file belongs to: "racnindx.cdx" to "RACN.DBF", "kvokonv.nsx" to
// "kvokonv.dbf", found case-blind in the folder.
inline std::optional<fs::path> tableOfIndex(const fs::path& index,
                                            const std::map<std::string, fs::path>& byName) {
    std::string stem = upper(index.stem().string());
    if (stem.size() > 4 && stem.substr(stem.size() - 4) == "INDX")
        stem = stem.substr(0, stem.size() - 4);
    const auto it = byName.find(stem + ".DBF");
    if (it == byName.end())
        return std::nullopt;
    return it->second;
}

inline std::vector<std::string> indexLines(const fs::path& dbf, const fs::path& index,
                                           IndexKind kind) {
    auto table = xbase::IndexedTable::open(dbf, readOnly(dbf, kind));
    table->openIndex(index);
    std::vector<std::string> lines;
    for (std::size_t position = 1; position <= table->orderCount(); ++position) {
        xbase::Order& order = *table->orderAt(position);
        if (table->structuralHidden() && order.tagName().empty())
            continue;
        lines.push_back("tag " + order.tagName() + " " + order.keyExpression());
        for (auto e = order.first(); e; e = order.next(*e))
            lines.push_back(std::to_string(e->recno) + " " + xbase::hexText(e->key));
    }
    return lines;
}

// The bytes, cut after each line feed (settings files compare line by line).
inline std::vector<std::string> byteLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
        lines.push_back(bytes.substr(at, end - at));
        at = end;
    }
    return lines;
}

}  // namespace snapshot_detail

// The snapshot of `folder`, whose index files are of `kind`. A file that is no readable table or
// index is kept as its bytes.
inline BooksSnapshot snapshotBooks(const std::filesystem::path& folder, IndexKind kind) {
    using namespace snapshot_detail;
    std::map<std::string, fs::path> byName;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file())
            byName[upper(e.path().filename().string())] = e.path();
    }
    const std::string indexExt = kind == IndexKind::Nsx ? ".NSX" : ".CDX";
    BooksSnapshot snapshot;
    for (const auto& [name, path] : byName) {
        const std::string ext = upper(path.extension().string());
        std::vector<std::string> lines;
        try {
            if (ext == ".DBF") {
                lines = tableLines(path, kind);
            } else if (ext == indexExt) {
                const auto dbf = tableOfIndex(path, byName);
                lines = dbf ? indexLines(*dbf, path, kind) : byteLines(path);
            } else if (ext == ".DBT" || ext == ".FPT" || ext == ".SMT") {
                continue;  // memo texts are compared with their records
            } else if (name == "KNZR.TMP") {
                continue;  // the statements' work table holds what the last run worked on
            } else {
                lines = byteLines(path);
            }
        } catch (const xbase::Error&) {
            lines = byteLines(path);  // kvoini.dbf is a settings file
        }
        snapshot.files[name] = std::move(lines);
    }
    return snapshot;
}

// Every difference between two snapshots, one message per file (empty when they are equal).
inline std::vector<std::string> differences(const BooksSnapshot& expected,
                                            const BooksSnapshot& actual) {
    std::vector<std::string> out;
    for (const auto& [name, lines] : expected.files) {
        const auto it = actual.files.find(name);
        if (it == actual.files.end()) {
            out.push_back(name + ": missing");
            continue;
        }
        if (it->second == lines)
            continue;
        std::string message = name + ": " + std::to_string(lines.size()) + " lines expected, " +
                              std::to_string(it->second.size()) + " found";
        for (std::size_t i = 0; i < std::max(lines.size(), it->second.size()); ++i) {
            const std::string a = i < lines.size() ? lines[i] : "<none>";
            const std::string b = i < it->second.size() ? it->second[i] : "<none>";
            if (a != b) {
                message += "; first at line " + std::to_string(i + 1) + ":\n  expected " +
                           a.substr(0, 400) + "\n  found    " + b.substr(0, 400);
                break;
            }
        }
        out.push_back(message);
    }
    for (const auto& [name, lines] : actual.files) {
        if (!expected.files.count(name))
            out.push_back(name + ": not expected");
    }
    return out;
}

}  // namespace kvo::batch::test
