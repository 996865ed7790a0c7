#pragma once
// The end-to-end import fixture: books of both index kinds built in a scratch area, a zipped
// client package, kvo-batch --company run over them, and readers for the tables, the answers
// file, the log files and xbase-tool verify.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <tuple>

#include "../support/table_records.h"
#include "batch/verbs.h"
#include "batch_test_support.h"
#include "books/books_builder.h"
#include "books/package_archive.h"
#include "kvo/settings/ini_file.h"
#include "xbase/index/indexed_table.h"

namespace kvo::batch::test {

namespace fs = std::filesystem;

using kvo::test::Record;
using kvo::test::records;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name of a test instance by its company folder's index kind: "Cdx" or "Nsx".
inline std::string kindName(const ::testing::TestParamInfo<const char*>& info) {
    return std::string(info.param).find("._") != std::string::npos ? "Cdx" : "Nsx";
}

class ImportTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        root = test::prepareScratch("kvo-import-");
        fs::create_directories(root / "logs");
        xbase::process::setEnvironmentVariable("DEBUG", std::nullopt);
    }
    void TearDown() override {
        restoreTempdir();
        if (!::testing::Test::HasFailure())
            fs::remove_all(root);
    }

    const char* folder() const { return GetParam(); }
    fs::path company() const { return root / "area" / xbase::pathFromUtf8(folder()); }
    IndexKind kind() const { return books::indexKindOfFolder(folder()); }

    void buildBooks(books::CompanyOptions options = {}) {
        options.folder = folder();
        books::buildDataRoot(root / "area", {options});
    }

    fs::path zipPackage(books::PackageOptions options = {}) {
        options.kind = kind();
        const fs::path client = root / "client";
        fs::remove_all(client);
        books::buildClientPackage(client, options);
        const fs::path zip = root / "paket.zip";
        books::zipPackage(client, zip, test::kPassword);
        return zip;
    }

    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.end(), {"--global-ini", xbase::utf8Of(root / "KVO.dbf"), "--log-dir",
                                 xbase::utf8Of(root / "logs")});
        const Options options = parseOptions(args);
        BatchSession session(out, err);
        startSession(session, options, root);
        return importCompany(session, options, out);
    }

    int import(const fs::path& zip, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--company", folder(), "--zip", xbase::utf8Of(zip)};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    std::vector<Record> table(const char* file) { return records(company() / file); }

    // Company settings written before the first import (the load reads them).
    void setting(const std::string& key, const std::string& value) {
        IniFile(company() / "kvoini.dbf").writeString("Setup", key, value);
    }

    // The conversion entries of `kind`, client value to service value.
    std::map<std::string, std::string> conversions(const std::string& kind) {
        std::map<std::string, std::string> out;
        for (const Record& r : records(company() / "kvokonv.dbf", false)) {
            if (r.at("KVOCTRL") == kind)
                out[r.at("KVOSOUR")] = r.at("KVODEST");
        }
        return out;
    }

    // Every kind of document switched on (a new company file leaves some off).
    void switchOnEveryKind() {
        for (const char* kind : {"racn", "stro", "ptnl", "knzr", "pred", "doba", "trca", "orge"})
            setting(kind, "1");
    }

    // xbase-tool verify of one table of the company with its suite index file.
    void verifyIndex(const std::string& dbf, const std::string& index, bool oem = true) {
        const std::string ext = kind() == IndexKind::Cdx ? "cdx" : "nsx";
        std::vector<std::string> args{"verify",  xbase::utf8Of(company() / dbf),
                                      "--index", xbase::utf8Of(company() / index) + "." + ext,
                                      "--kind",  ext};
        if (oem)
            args.push_back("--oem");
        EXPECT_EQ(runProgram(buildProgram(KVO_BINARY_DIR, "src/xbase/tool/xbase-tool"), args), 0)
            << dbf << " " << index;
    }
    // The index files the issued invoices write.
    void verifyIndexes() {
        for (const auto& [dbf, index, oem] :
             {std::tuple{"RACN.DBF", "racnindx", true}, std::tuple{"RACP.DBF", "racpindx", true},
              std::tuple{"POPA.DBF", "popaindx", true}, std::tuple{"MATE.DBF", "mateindx", true},
              std::tuple{"kvokonv.dbf", "kvokonv", false}}) {
            verifyIndex(dbf, index, oem);
        }
    }

    // The pointer is into `rows`, which must outlive it.
    const Record* invoice(std::vector<Record>&& rows, const std::string& number) = delete;
    const Record* invoice(const std::vector<Record>& rows, const std::string& number) {
        for (const Record& r : rows) {
            if (r.at("RACNCTRL") == number)
                return &r;
        }
        return nullptr;
    }

    std::string writeAnswers(const std::string& text) {
        const fs::path file = root / "answers.txt";
        std::ofstream(file) << text;
        return xbase::utf8Of(file);
    }

    fs::path newestErrorLog() {
        fs::path newest;
        for (const auto& e : fs::directory_iterator(root / "logs")) {
            const std::string name = xbase::utf8Of(e.path().filename());
            if (name.rfind("PRENOS_NAPAKE_", 0) == 0 && e.path() > newest)
                newest = e.path();
        }
        return newest;
    }

    fs::path root;
    std::ostringstream out, err;

    // Whether kvo-batch printed `line` as a whole line.
    bool logged(const std::string& line) const {
        return out.str().find(line + "\n") != std::string::npos;
    }
};

}  // namespace kvo::batch::test
