/*
 * Copies a reference POPA table, memo and CDX index into a memory file system and opens them
 * read-only, in the NAZIV order and on record 10. It checks that seektag looks a key up in another
 * tag, keeps the found record, and always restores the order. On a miss or an error it also
 * restores the record.
 */
#include "kvo/store/seektag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"

namespace kvo {
namespace {

// Whole file read as bytes; a file that cannot be opened gives an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KVO_TEST_DATA_DIR) + "/xbase/cdx/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reference partner list (codes "0149" at record 50, "0321" at record 10) opened in the
// order by name, as the partner search shows it.
class SeektagTest : public ::testing::Test {
  protected:
    SeektagTest() {
        for (const char* name : {"POPA.DBF", "POPA.FPT", "popaindx.cdx"})
            fs.setContents(name, fixture(name));
        xbase::DbfOptions options;
        options.fileSystem = &fs;
        options.mode = xbase::OpenMode::ReadOnly;
        popa = xbase::IndexedTable::open("POPA.DBF", options);
        popa->openIndex("popaindx.cdx");
        popa->setOrder(std::string_view("NAZIV"));
        // The NAZIV order number is kept so each test can compare it after seektag.
        nameOrder = popa->currentOrder();
        popa->table().go(10);
    }
    std::string code() const { return popa->table().getText(popa->table().fieldPos("POPACTRL")); }

    xbase::MemoryFileSystem fs;
    std::unique_ptr<xbase::IndexedTable> popa;
    std::size_t nameOrder = 0;
};

TEST_F(SeektagTest, AFoundKeyStaysOnItsRecordAndTheOrderComesBack) {
    // The tag name is given in lower case here and still matches.
    EXPECT_TRUE(seektag(*popa, "popactrl", "0149"));
    EXPECT_EQ(popa->table().recno(), 50u);
    EXPECT_EQ(code(), "0149");
    EXPECT_EQ(popa->currentOrder(), nameOrder);
}

TEST_F(SeektagTest, AMissOrAnEmptyKeyGoesBackToTheRecordAndOrder) {
    // A miss and an empty key both leave the table on record 10, not at end of file.
    for (const char* key : {"9999", ""}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(seektag(*popa, "POPACTRL", key));
        EXPECT_EQ(popa->table().recno(), 10u);
        EXPECT_EQ(code(), "0321");
        EXPECT_EQ(popa->currentOrder(), nameOrder);
        EXPECT_FALSE(popa->table().eof());
    }
    // Past the last record a miss stays at end of file.
    popa->table().goBottom();
    popa->table().skip();
    ASSERT_TRUE(popa->table().eof());
    EXPECT_FALSE(seektag(*popa, "POPACTRL", "9999"));
    EXPECT_TRUE(popa->table().eof());
}

TEST_F(SeektagTest, AnUnknownTagIsAnErrorThatChangesNothing) {
    // An unknown tag throws, and neither the record nor the order has moved.
    EXPECT_THROW(seektag(*popa, "NOSUCHTAG", "0149"), xbase::Error);
    EXPECT_EQ(popa->table().recno(), 10u);
    EXPECT_EQ(popa->currentOrder(), nameOrder);
}

}  // namespace
}  // namespace kvo
