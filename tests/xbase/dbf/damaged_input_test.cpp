// Damaged tables and memo files give a clean error that names the file, never a crash, and
// are never written to.

#include <gtest/gtest.h>

#include <functional>

#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

class DamagedInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        options.fileSystem = &fs;
        options.mode = OpenMode::Exclusive;
        // Builds a three-record table with a 6-wide C field and a 10-wide memo field, which also
        // creates D.FPT.
        auto t = DbfTable::create("D.DBF", {{"NAME", 'C', 6, 0}, {"NOTE", 'M', 10, 0}}, options);
        for (int i = 0; i < 3; ++i) {
            t->append();
            t->setText(1, "rec" + std::to_string(i));
            t->setMemo(2, "memo text " + std::to_string(i));
        }
        t->close();
        // Pristine images; each case copies and damages its own copy.
        table = fs.contents("D.DBF");
        memo = fs.contents("D.FPT");
    }

    MemoryFileSystem fs;
    DbfOptions options;
    std::string table, memo;
};

TEST_F(DamagedInputTest, DamagedHeadersAreRefusedWithTheFileName) {
    // Header 98 bytes: descriptors at 32 (NAME) and 64 (NOTE), 0x0D at 96; records of 17 bytes.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated header", [](std::string& b) { b.resize(20); }},
        {"header length beyond the file", [](std::string& b) { bytes::putLe(b, 8, 5000, 2); }},
        {"header length too small", [](std::string& b) { bytes::putLe(b, 8, 40, 2); }},
        {"record count beyond the file", [](std::string& b) { bytes::putLe(b, 4, 4, 4); }},
        {"record length mismatch", [](std::string& b) { bytes::putLe(b, 10, 18, 2); }},
        {"zero record length", [](std::string& b) { bytes::putLe(b, 10, 0, 2); }},
        {"zero width", [](std::string& b) { b[32 + 16] = 0; }},
        {"unknown type", [](std::string& b) { b[32 + 11] = 'Z'; }},
        {"nameless field", [](std::string& b) { b[32] = '\0'; }},
        {"memo field of odd width", [](std::string& b) { b[64 + 16] = 7; }},
        {"no descriptors", [](std::string& b) { b[32] = 0x0D; }},
        {"unknown version", [](std::string& b) { b[0] = static_cast<char>(0x8B); }},
        {"memo fields without memo kind", [](std::string& b) { b[0] = 0x03; }},
        {"empty file", [](std::string& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        std::string damaged = table;
        c.damage(damaged);
        fs.setContents("D.DBF", damaged);
        try {
            DbfTable::open("D.DBF", options);
            // Reaching this line means the damaged header was accepted.
            ADD_FAILURE() << c.what << ": opened";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("D.DBF"), std::string::npos)
                << c.what << ": " << e.what();
        }
        // The file must stay unwritten even when open fails.
        EXPECT_EQ(fs.contents("D.DBF"), damaged) << c.what << ": the file was written";
    }
}

TEST_F(DamagedInputTest, EncryptedAndMissingMemoFilesAreErrors) {
    std::string encrypted = table;
    encrypted[0] = static_cast<char>(0xF6);
    fs.setContents("D.DBF", encrypted);
    // With this version byte set, open throws.
    EXPECT_THROW(DbfTable::open("D.DBF", options), Error);

    fs.setContents("D.DBF", table);
    fs.remove("D.FPT");
    try {
        DbfTable::open("D.DBF", options);
        ADD_FAILURE() << "opened without its memo file";
    } catch (const Error& e) {
        // The error must name the missing memo file, not only the table.
        EXPECT_NE(std::string(e.what()).find("D.FPT"), std::string::npos) << e.what();
    }
}

TEST_F(DamagedInputTest, MemoReferencesBeyondTheMemoFileAreCorruption) {
    struct Case {
        const char* what;
        std::function<void(std::string& dbf, std::string& fpt)> damage;
    };
    // Record 1 starts at 98; its memo reference at 98 + 7.
    const std::vector<Case> cases = {
        {"block far beyond",
         [](std::string& d, std::string&) { d.replace(105, 10, "    999999"); }},
        {"memo file cut", [](std::string&, std::string& f) { f.resize(520); }},
        {"length beyond the end",
         [](std::string&, std::string& f) { bytes::putBe(f, 512 + 4, 100000, 4); }},
        {"not a number", [](std::string& d, std::string&) { d.replace(105, 10, "   12x    "); }},
        {"block inside the header",
         [](std::string& d, std::string&) { d.replace(105, 10, "         1"); }},
    };
    for (const Case& c : cases) {
        std::string dbf = table, fpt = memo;
        c.damage(dbf, fpt);
        fs.setContents("D.DBF", dbf);
        fs.setContents("D.FPT", fpt);
        // Open succeeds; the damage only shows when getMemo reads the reference.
        auto t = DbfTable::open("D.DBF", options);
        try {
            t->getMemo(2);
            ADD_FAILURE() << c.what << ": read";
        } catch (const CorruptionError& e) {
            EXPECT_NE(std::string(e.what()).find("D.FPT"), std::string::npos)
                << c.what << ": " << e.what();
        }
        // Other fields of the record still read.
        EXPECT_EQ(t->getText(1), "rec0");  // the rest of the record still reads
        t->close();
        EXPECT_EQ(fs.contents("D.DBF"), dbf);
        EXPECT_EQ(fs.contents("D.FPT"), fpt);
    }
}

TEST_F(DamagedInputTest, OddButReadableFilesOpen) {
    // No 0x1A at the end, a partial record after the last whole one, and lower-case letters in
    // names and types: all read as other engines read them.
    std::string b = table;
    // The last byte is dropped and four bytes added; they make no whole 17-byte record, so the
    // count stays 3.
    b.pop_back();
    b += "xxxx";
    // A lower-case name and type letter read as upper case.
    b[32] = 'n';
    b[32 + 11] = 'c';
    fs.setContents("D.DBF", b);
    auto t = DbfTable::open("D.DBF", options);
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(t->fieldPos("NAME"), 1);
    EXPECT_EQ(t->fieldType(1), 'C');
    t->go(3);
    EXPECT_EQ(t->getText(1), "rec2");
    EXPECT_EQ(t->getMemo(2), "memo text 2");
}

}  // namespace
}  // namespace xbase
