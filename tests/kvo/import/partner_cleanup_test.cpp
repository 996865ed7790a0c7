// The one-time partner clean-up: repeated partner codes lose their copies (records and full-text
// entries), repeated partner conversion entries theirs, each table kept first as "_KVO", and the
// "SERV" entry marks it done. Stopped at any write and run again (after the tables are opened
// anew, as the next run does), it ends as an uninterrupted clean-up does: above all, no backup
// is ever replaced by a copy that has lost what the clean-up removed.

#include "kvo/import/partner_cleanup.h"

#include "import_fixture.h"
#include "xbase/error.h"
#include "xbase/fts/hsx_file.h"

namespace kvo {
namespace {

using test::ImportFixture;

struct Outcome {
    std::vector<std::string> popa, popaBackup, konv, konvBackup;
    std::vector<int> fullTextDeleted;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    for (const auto* part : {&o.popa, &o.popaBackup, &o.konv, &o.konvBackup}) {
        *out << "\n";
        for (const std::string& line : *part)
            *out << "  " << line << "\n";
    }
}

class PartnerCleanupTest : public ImportFixture {
  protected:
    // Partner 0101 three times; the conversion entry 0001 -> 0101 three times.
    void build() {
        if (ctx) {
            ctx.reset();
            source->closeAll();
            data.closeAllTables();
        }
        books::CompanyOptions books;
        books.withFullText = true;
        books.extraRecords["POPA"] = {{{"POPACTRL", "0101"}, {"POPANAZI", "Druga Lipa"}},
                                      {{"POPACTRL", "0101"}, {"POPANAZI", "Tretja Lipa"}}};
        const books::Row entry{{"KVOCTRL", "POPA"}, {"KVOSOUR", "0001"}, {"KVODEST", "0101"}};
        books.extraRecords["KVOKONV"] = {
            entry, entry, {{"KVOCTRL", "POPA"}, {"KVOSOUR", "0002"}, {"KVODEST", "0102"}}, entry};
        open(books);
    }
    // What the next run finds: the tables opened anew (journals rolled back, the conversion
    // table packed).
    void reopen() {
        data.closeAllTables();
        data.openAllTables();
    }

    static std::vector<std::string> lines(const std::filesystem::path& dbf,
                                          std::initializer_list<const char*> names, bool oem) {
        if (!std::filesystem::exists(dbf))
            return {"<missing>"};
        xbase::DbfOptions options;
        options.mode = xbase::OpenMode::ReadOnly;
        options.codePage = oem ? xbase::CodePage::Cp852 : xbase::CodePage::Cp1250;
        auto t = xbase::DbfTable::open(dbf, options);
        std::vector<std::string> out;
        for (std::uint32_t n = 1; n <= t->recordCount(); ++n) {
            t->go(n);
            std::string line = t->deleted() ? "*" : " ";
            for (const char* name : names)
                line += "|" + t->getText(t->fieldPos(name));
            out.push_back(line);
        }
        return out;
    }

    Outcome outcome() {
        const auto popa = data.folderOf(BookTable::Popa) / "POPA.DBF";
        const auto konv = data.companyDir() / "KVOKONV.DBF";
        Outcome o;
        o.popa = lines(popa, {"POPACTRL", "POPANAZI"}, true);
        o.popaBackup = lines(popa.string() + "_KVO", {"POPACTRL", "POPANAZI"}, true);
        o.konv = lines(konv, {"KVOCTRL", "KVOSOUR", "KVODEST"}, false);
        o.konvBackup = lines(konv.string() + "_KVO", {"KVOCTRL", "KVOSOUR", "KVODEST"}, false);
        auto hsx = xbase::fts::HsxFile::open(xbase::FileSystem::native(),
                                             data.folderOf(BookTable::Popa) / "popaindx.hsx", {});
        for (std::uint32_t n = 1; n <= hsx->count(); ++n)
            o.fullTextDeleted.push_back(hsx->isDeleted(n));
        return o;
    }
};

TEST_P(PartnerCleanupTest, RemovesRepeatedPartnersAndEntriesKeepingBackupsAndMarksItDone) {
    build();
    check_konv(*ctx);
    reopen();
    const Outcome o = outcome();
    const auto marked = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos && line[0] == '*';
        });
    };
    // The two later 0101 go, with their full-text entries; the backup holds them (marked).
    EXPECT_EQ(marked(o.popa, "|Druga Lipa"), 1);
    EXPECT_EQ(marked(o.popa, "|Tretja Lipa"), 1);
    EXPECT_EQ(marked(o.popaBackup, "|Druga Lipa"), 1);
    const std::size_t last = o.popa.size();
    ASSERT_EQ(o.fullTextDeleted.size(), last);
    EXPECT_EQ(o.fullTextDeleted[last - 1], 1);
    EXPECT_EQ(o.fullTextDeleted[last - 2], 1);
    EXPECT_EQ(std::count(o.fullTextDeleted.begin(), o.fullTextDeleted.end(), 1), 2);
    // One 0001 -> 0101 entry stays (the others are packed away); the backup holds all three.
    const auto count = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(text, 0) == 0; });
    };
    EXPECT_EQ(count(o.konv, " |POPA|0001|0101"), 1);
    EXPECT_EQ(count(o.konv, " |SERV"), 1);
    EXPECT_EQ(count(o.konvBackup, " |POPA|0001|0101"), 3);

    // Done once: nothing more happens.
    check_konv(*ctx);
    reopen();
    EXPECT_EQ(outcome(), o);
}

TEST_P(PartnerCleanupTest, StoppedAtAnyWriteItEndsAsAnUninterruptedOneOnTheNextRun) {
    build();
    faults.reset();
    check_konv(*ctx);
    const std::uint64_t writes = faults.writeCount();
    reopen();
    const Outcome expected = outcome();
    ASSERT_GT(writes, 3u);
    // Every write of the first few (the partners' steps) and a spread over the rest.
    const std::uint64_t step = std::max<std::uint64_t>(1, writes / 12);
    for (std::uint64_t n = 1; n <= writes; n += n < 6 ? 1 : step) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " fails");
        build();
        faults.failWrite(n);
        try {
            check_konv(*ctx);
        } catch (const std::exception&) {
            // Most failed writes stop it; a failed removal of a finished journal does not.
        }
        faults.reset();
        reopen();
        check_konv(*ctx);
        reopen();
        EXPECT_EQ(outcome(), expected);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, PartnerCleanupTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
