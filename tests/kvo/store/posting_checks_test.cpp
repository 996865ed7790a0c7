/*
 * Builds a four-record VSTR table with a tag on VSTRFIRM+VSTROZNA+VSTRCTRL in a temporary folder.
 * It then checks prenosneknjizenihs and prenosneknjizenihr, which look up a document type and
 * answer false when VSTRFPRO carries a stop mark for their invoice direction, unless the allowed
 * flag is set.
 */
#include "kvo/store/posting_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "xbase/io/process.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

class PostingChecksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("kvo-posting-checks-" + std::to_string(xbase::process::id()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        xbase::DbfOptions options;
        options.mode = xbase::OpenMode::Exclusive;
        xbase::DbfTable::create(dir / "VSTR.DBF",
                                {{"VSTRFIRM", 'C', 1, 0},
                                 {"VSTROZNA", 'C', 1, 0},
                                 {"VSTRCTRL", 'C', 2, 0},
                                 {"VSTRFPRO", 'C', 10, 0}},
                                options);
        auto table = xbase::IndexedTable::open(dir / "VSTR.DBF", options);
        // Every record has VSTROZNA "D". Type 01 has '*' at column 6, type 02 has 'X' at column 3,
        // and type 03 has no mark. The fourth record has a blank firm.
        for (const auto& [firm, ctrl, fpro] :
             {std::tuple{"O", "01", "     *    "}, std::tuple{"O", "02", "  X       "},
              std::tuple{"O", "03", "          "}, std::tuple{" ", "01", "     *    "}}) {
            xbase::DbfTable& t = table->table();
            t.append();
            t.setText(1, firm);
            t.setText(2, "D");
            t.setText(3, ctrl);
            t.setText(4, fpro);
            t.commit();
        }
        // The tag is built after the records are written, so it indexes all four.
        table->createTag(dir / "vstr.cdx", "VSTRCTRL", "VSTRFIRM+VSTROZNA+VSTRCTRL");
        // The exclusive handle is dropped and the table reopened shared with its index, as the
        // checks would meet it.
        table.reset();
        xbase::DbfOptions shared;
        vstrs = xbase::IndexedTable::open(dir / "VSTR.DBF", shared);
        vstrs->openIndex(dir / "vstr.cdx");
    }
    void TearDown() override {
        vstrs.reset();
        fs::remove_all(dir);
    }

    fs::path dir;
    std::unique_ptr<xbase::IndexedTable> vstrs;
};

TEST_F(PostingChecksTest, NotPostedTypesFollowTheSetting) {
    struct Case {
        const char* firm;
        const char* type;
        bool allowed;
        bool received;
        bool issued;
    };
    // Types absent from the table, blank included, are never stopped. An empty firm behaves as the
    // record with the blank firm, which carries '*' for type 01.
    for (const Case c : {
             Case{"O", "01", false, false, true},  // "*" at 6 stops received invoices only
             Case{"O", "01", true, true, true},    // ... unless the setting allows them
             Case{"O", "02", false, true, false},  // "X" at 3 stops issued invoices only
             Case{"O", "02", true, true, true}, Case{"O", "03", false, true, true},  // no mark
             Case{"O", "09", false, true, true},                                     // unknown type
             Case{"O", "  ", false, true, true},                                     // blank type
             Case{"", "01", false, false, true},  // firm kind not read yet: a blank
         }) {
        EXPECT_EQ(prenosneknjizenihs(*vstrs, c.firm, c.type, c.allowed), c.received)
            << c.firm << c.type << c.allowed;
        EXPECT_EQ(prenosneknjizenihr(*vstrs, c.firm, c.type, c.allowed), c.issued)
            << c.firm << c.type << c.allowed;
    }
}

}  // namespace
}  // namespace kvo
