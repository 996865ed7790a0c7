// One index file however a caller spells its name (relative or absolute, with "." or "..",
// in another case) is one open file: a second handle of it would take locks that conflict with
// the first one's within this program. On the disk, since relative names and folders are the
// point.

#include <gtest/gtest.h>

#include "facade_test_support.h"
#include "xbase/io/utf8_path.h"

#include "../io/temp_dir.h"

namespace xbase {
namespace {

class IndexFileNames : public ::testing::TestWithParam<IndexKind> {
  protected:
    IndexFileNames()
        : dir_("index-file-names-" + facade_test::kindName(GetParam())),
          folder_(dir_.path() / pathFromUtf8("Škatla")),
          ext_(indexExtension(GetParam())) {
        std::filesystem::create_directories(folder_ / "sub");
    }

    DbfOptions options(OpenMode mode) const {
        DbfOptions o;
        o.mode = mode;
        o.family = GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
        o.codePage = CodePage::Cp1250;
        return o;
    }
    // The table as a program started in the build folder names it.
    std::filesystem::path table() const { return std::filesystem::relative(folder_ / "DELI.DBF"); }
    std::string upperExt() const {
        std::string e = ext_;
        for (char& c : e)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return e;
    }

    xbase::testing::TempDir dir_;
    std::filesystem::path folder_;
    std::string ext_;  // ".cdx" or ".nsx"
};

TEST_P(IndexFileNames, EverySpellingOfTheStructuralFileIsTheOpenFile) {
    DbfTable::create(folder_ / "DELI.DBF", {{"CTRL", 'C', 6, 0}}, options(OpenMode::Exclusive))
        ->close();
    {
        auto t = IndexedTable::open(table(), options(OpenMode::Exclusive));
        for (const char* ctrl : {"B2", "A1", "C3"}) {
            t->table().append();
            t->table().setText(1, ctrl);
            t->table().commit();
        }
        // Named from elsewhere, it is still the file named after the table.
        t->createTag(folder_ / "." / ("DELI" + upperExt()), "CTRL", "CTRL");
    }

    auto t = IndexedTable::open(table(), options(OpenMode::ReadWrite));
    ASSERT_EQ(t->indexFiles().size(), 1u) << "the structural flag was not set";
    IndexFile* structural = t->indexFiles()[0].get();
    const std::filesystem::path spellings[] = {
        std::filesystem::absolute(folder_ / ("DELI" + upperExt())),
        folder_ / "." / ("DELI" + upperExt()),
        folder_ / "sub" / ".." / ("deli" + ext_),
        dir_.path() / pathFromUtf8("škatla") / ("Deli" + upperExt()),
        "deli",  // beside the table, the kind's extension added
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(utf8Of(spelling));
        EXPECT_EQ(&t->openIndex(spelling), structural);
        EXPECT_EQ(t->indexFiles().size(), 1u);
    }
    t->closeIndexes();
    ASSERT_TRUE(t->structuralHidden());
    EXPECT_EQ(&t->openIndex(folder_ / "sub" / ".." / ("DELI" + upperExt())), structural);
    EXPECT_FALSE(t->structuralHidden());
    EXPECT_EQ(t->indexFiles().size(), 1u);

    // Writes in shared use take the index lock through the one handle.
    DbfTable& d = t->table();
    d.append();
    d.setText(1, "D4");
    d.commit();
    d.go(1);
    d.setText(1, "A0");
    d.commit();
    facade_test::expectFileFresh(d, *structural);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexFileNames, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         facade_test::kindLabel);

}  // namespace
}  // namespace xbase
