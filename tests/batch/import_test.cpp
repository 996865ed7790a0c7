// kvo-batch --company FOLDER end to end: built books of both index kinds, a zipped client
// package, the import's two phases, the books and log files it leaves, and a second import of
// the same package.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "batch/verbs.h"
#include "books/books_builder.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"
#include "xbase/index/indexed_table.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "Geslo-paketa-17ch";
const DecoderKey kKey{0x0A0B, 0x3C3D, 0x0707};

using Record = std::map<std::string, std::string>;

// Every record of a table (deleted ones left out), each field by name as its text.
std::vector<Record> records(const fs::path& dbf, bool oem = true) {
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    options.codePage = oem ? xbase::CodePage::Cp852 : xbase::CodePage::Cp1250;
    auto table = xbase::DbfTable::open(dbf, options);
    std::vector<Record> out;
    for (table->goTop(); !table->eof(); table->next()) {
        Record r;
        for (int f = 1; f <= table->fieldCount(); ++f) {
            if (table->fieldType(f) != 'M')
                r[table->fieldName(f)] = table->getText(f);
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImportTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name) {
            if (ch == '/')
                ch = '-';
        }
        root = fs::temp_directory_path() / ("kvo-import-" + name);
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "logs");
        ::setenv("VESTRAN", (root / "area").string().c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").string().c_str(), 1);
        ::unsetenv("TIRENA");
        ::unsetenv("DEBUG");
        IniFile global(root / "KVO.dbf");
        global.writeString("Setup", "ArhivGeslo", encodeString(kPassword, kKey));
        global.writeInt("Setup", "KodSeme", kKey.seed);
        global.writeInt("Setup", "KodMnozitelj", kKey.multiplier);
        global.writeInt("Setup", "KodPristevek", kKey.addend);
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        if (!::testing::Test::HasFailure())
            fs::remove_all(root);
    }

    const char* folder() const { return GetParam(); }
    fs::path company() const { return root / "area" / folder(); }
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
        fs::remove(zip);
        const std::string command = "cd '" + client.string() + "' && zip -q -X -P '" + kPassword +
                                    "' '" + zip.string() + "' *";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return zip;
    }

    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.end(), {"--global-ini", (root / "KVO.dbf").string(), "--log-dir",
                                 (root / "logs").string()});
        const Options options = parseOptions(args);
        BatchSession session(out, err);
        startSession(session, options, root);
        return importCompany(session, options, out);
    }

    int import(const fs::path& zip, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--company", folder(), "--zip", zip.string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    std::vector<Record> table(const char* file) { return records(company() / file); }

    fs::path root;
    std::ostringstream out, err;
};

TEST_P(ImportTest, IssuedInvoicesLandOnceWithTheirLinesPartnersAndConversionRecords) {
    buildBooks();
    const fs::path zip = zipPackage();

    const int status = import(zip);
    EXPECT_LE(status, 1) << err.str() << out.str();
    const std::string log = out.str();
    if (std::getenv("KVO_SHOW"))
        std::cerr << log << "\n---\n" << err.str();
    EXPECT_NE(log.find("Prenos izdanih računov\n"), std::string::npos) << log;
    for (const char* number : {"240001", "240002", "240003"})
        EXPECT_NE(log.find(std::string("Dodan račun številka ") + number), std::string::npos)
            << log;

    const auto racn = table("RACN.DBF");
    ASSERT_EQ(racn.size(), 3u);
    for (const Record& r : racn) {
        EXPECT_EQ(r.at("RACNKNJI"), "99999");
        EXPECT_EQ(r.at("RACNMKVO"), "*");
        EXPECT_EQ(r.at("RACNAZUR"), "0");
        EXPECT_FALSE(r.at("RACNPOPA").empty());
    }
    EXPECT_EQ(table("RACP.DBF").size(), 4u);
    const auto konv = records(company() / "kvokonv.dbf", false);
    int invoices = 0;
    for (const Record& r : konv)
        invoices += r.at("KVOCTRL") == "RACN";
    EXPECT_EQ(invoices, 3);

    // Both log files, named by the stamp; the summary ends the output.
    int logs = 0;
    for (const auto& e : fs::directory_iterator(root / "logs")) {
        const std::string name = e.path().filename().string();
        logs += name.rfind("PRENOS_", 0) == 0;
    }
    EXPECT_EQ(logs, 2);
    EXPECT_NE(log.find("Prenos podatkov je končan.\n\nDodano:\n\nStranke: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("Računi : 3\n"), std::string::npos) << log;

    // The same package again adds nothing.
    EXPECT_LE(import(zip), 1) << err.str();
    EXPECT_NE(out.str().find("Računi : 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(table("RACN.DBF").size(), 3u);
    EXPECT_EQ(table("RACP.DBF").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         [](const auto& info) {
                             return std::string(info.param).find("._") != std::string::npos ? "Cdx"
                                                                                            : "Nsx";
                         });

}  // namespace
}  // namespace kvo::batch
