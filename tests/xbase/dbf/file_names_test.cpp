// Tables and memo files are found whatever the case of their names; new files get the case
// they are given.

#include <gtest/gtest.h>

#include "../io/temp_dir.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

TEST(FileNames, TablesAndMemoFilesAreFoundCaseBlind) {
    testing::TempDir dir("dbf-names");
    const auto source = std::filesystem::path(KVO_TEST_DATA_DIR) / "xbase";
    // The copies take names whose case differs from the sources and from each other (popa.dbf
    // beside Popa.Fpt). Every open below therefore has to match directory, table and memo names
    // without regard to case.
    std::filesystem::create_directories(dir / "Firma");
    std::filesystem::copy_file(source / "cdx/POPA.DBF", dir / "Firma/popa.dbf");
    std::filesystem::copy_file(source / "cdx/POPA.FPT", dir / "Firma/Popa.Fpt");
    std::filesystem::copy_file(source / "nsx/ONEREC.DBF", dir / "Firma/ONEREC.DBF");
    std::filesystem::copy_file(source / "nsx/ONEREC.SMT", dir / "Firma/onerec.smt");

    DbfOptions options;
    options.mode = OpenMode::ReadOnly;
    // Both the directory and the file name are given in another case; path() then reports the name
    // as found on disk.
    auto popa = DbfTable::open(dir / "FIRMA/POPA.DBF", options);
    EXPECT_EQ(popa->path(), (dir / "Firma/popa.dbf").string());
    EXPECT_EQ(popa->alias(), "POPA");
    EXPECT_EQ(popa->recordCount(), 300u);
    popa->go(2);
    // The memo read goes through Popa.Fpt, whose case matches neither the table name given nor the
    // one on disk.
    EXPECT_NO_THROW(popa->getMemo(popa->fieldPos("POPAOPOM")));
    auto onerec = DbfTable::open(dir / "firma/onerec.dbf", options);
    EXPECT_EQ(onerec->memoText(4).size(), 366u);
}

TEST(FileNames, NewFilesKeepTheGivenCase) {
    MemoryFileSystem fs;
    DbfOptions options;
    options.fileSystem = &fs;
    options.mode = OpenMode::Exclusive;
    DbfTable::create("Nova.dbf", {{"M", 'M', 10, 0}}, options)->close();
    DbfTable::create("NOVA2.DBF", {{"M", 'M', 10, 0}}, options)->close();
    EXPECT_TRUE(fs.exists("Nova.dbf"));
    // The memo file takes the table's base name and the case of its extension: Nova.dbf gets
    // Nova.fpt, and NOVA2.DBF gets NOVA2.FPT.
    EXPECT_TRUE(fs.exists("Nova.fpt"));
    EXPECT_TRUE(fs.exists("NOVA2.FPT"));
    EXPECT_NO_THROW(DbfTable::open("NOVA.DBF", options));
}

}  // namespace
}  // namespace xbase
