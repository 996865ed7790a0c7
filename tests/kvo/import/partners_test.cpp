// Partner resolution over the test books: earlier decisions, tax numbers, short names, new
// partners and their codes, and the partner record the documents copy.

#include "kvo/import/partners.h"

#include "import_fixture.h"
#include "kvo/import/code_templates.h"
#include "kvo/import/document_batches.h"
#include "kvo/store/fields.h"
#include "kvo/store/full_text.h"
#include "xbase/fts/hsx_file.h"

namespace kvo {
namespace {

using test::ImportFixture;

// Each call to resolve builds a new PartnerResolver, so an answer that repeats across calls comes
// from the books or the conversion table, not from the resolver object.
class PartnerTest : public ImportFixture {
  protected:
    // Resolves the client's partner `code` as a received invoice would (POPAS positioned on it,
    // its tax number and prefix).
    std::string resolve(const std::string& code) {
        xbase::DbfTable& p = client(SourceTable::Popa);
        // Positions POPAS on the client's partner so the field reads below take its tax number,
        // prefix, short name, name and the last field.
        p.seek(code);
        PartnerResolver resolver(*ctx);
        return resolver.checkpopa(code, field::text(p, "popadavs"), field::text(p, "popadavp"),
                                  field::text(p, "popakrnz"), field::text(p, "popanazi"),
                                  field::text(p, "popamat1"));
    }
    std::size_t partnerCount() {
        xbase::DbfTable& p = service(BookTable::Popa);
        // Clears any filter so every service partner record is counted, not only those a filter
        // lets through.
        p.setFilter("");
        std::size_t n = 0;
        for (p.goTop(); !p.eof(); p.next())
            ++n;
        return n;
    }
    std::string entry(const std::string& clientCode) {
        return data.conversion().find("POPA", clientCode + " ").value_or("<none>");
    }
};

TEST_P(PartnerTest, ByTaxNumberByConversionAndNewWithTheNextCode) {
    open();
    // The count before resolving lets the test check that exactly one partner is added.
    const std::size_t before = partnerCount();
    // 0001 carries the tax number and prefix of the service's 0101.
    EXPECT_EQ(resolve("0001"), "0101");
    EXPECT_EQ(entry("0001"), "0101");
    // Resolving fills ctx->tirena from the service partner it settled on, here 0101.
    EXPECT_EQ(ctx->tirena.popanazi, "Trgovina Lipa d.o.o.");
    EXPECT_EQ(ctx->tirena.popaziro, "04001-0011122233");
    // 0003 is new: the code after the highest, the client's names, a log line and the count.
    EXPECT_EQ(resolve("0003"), "0105");
    EXPECT_EQ(partnerCount(), before + 1);
    EXPECT_EQ(run.counters[kPartnersAdded], 1);
    EXPECT_EQ(ui.runLog().back(),
              "Dodan poslovni partner 0105 Čistilni servis Bor d.o.o., DŠ:78912345");
    // Asked again: the conversion entry answers, nothing is added.
    EXPECT_EQ(resolve("0003"), "0105");
    EXPECT_EQ(partnerCount(), before + 1);
    EXPECT_EQ(run.counters[kPartnersAdded], 1);
}

// A new partner's full-text entry is written with its group: a group given up leaves the file
// as it was, so the next partner's entry lands on its own record number.
TEST_P(PartnerTest, ANewPartnersFullTextEntryGoesWithItsGroup) {
    books::CompanyOptions books;
    books.withFullText = true;
    open(books);
    const auto file = data.folderOf(BookTable::Popa) / "popaindx.hsx";
    // Reopens the file on each call so the count reflects what is on disk.
    const auto entries = [&] {
        return xbase::fts::HsxFile::open(xbase::FileSystem::native(), file, {})->count();
    };
    const std::uint32_t records = service(BookTable::Popa).recordCount();
    // One entry per partner record at the start, so record n pairs with entry n.
    ASSERT_EQ(entries(), records);
    {
        DocumentBatches batches(*ctx);
        batches.startDocument();
        EXPECT_EQ(resolve("0003"), "0105");
        // The group is given up, so neither the partner record nor its full-text entry may stay.
        batches.abandon();
    }
    EXPECT_EQ(entries(), records);
    EXPECT_EQ(service(BookTable::Popa).recordCount(), records);

    DocumentBatches batches(*ctx);
    batches.startDocument();
    EXPECT_EQ(resolve("0003"), "0105");
    // Finishing the group writes the partner and its entry together.
    batches.finish();
    ASSERT_EQ(entries(), records + 1);
    xbase::DbfTable& p = service(BookTable::Popa);
    // Positions on the new partner so partnerFullText reads its fields.
    p.go(records + 1);
    auto hsx = xbase::fts::HsxFile::open(xbase::FileSystem::native(), file, {});
    EXPECT_EQ(hsx->entry(records + 1), hsx->signatureOf(partnerFullText(p)));
}

TEST_P(PartnerTest, AClientCodeThatBeginsAnotherDoesNotTakeItsEntry) {
    open();
    data.conversion().addCode("POPA", "00031", "0102");
    // A new partner is added instead of taking 0102, whose entry belongs to 00031.
    EXPECT_EQ(resolve("0003"), "0105");
    EXPECT_EQ(entry("00031"), "0102");
}

TEST_P(PartnerTest, WithoutTaxNumberTheShortNameAndNameFindThePartner) {
    books::CompanyOptions company;
    company.extraRecords["POPA"] = {
        {{"POPACTRL", "0110"}, {"POPAKRNZ", "Žnidaršič"}, {"POPANAZI", "MESARIJA ŽNIDARŠIČ"}}};
    open(company);
    // With the short-name search on, 0002 has no tax number and is matched to 0110 by its short
    // name.
    settings().set("ISCIPOKRNZ", true);
    EXPECT_EQ(resolve("0002"), "0110");
    EXPECT_EQ(entry("0002"), "0110");
    settings().set("ISCIPOKRNZ", false);
    // Removes the entry the first resolve stored under "POPA0002", which would otherwise answer
    // again.
    data.conversion().table().table().seek("POPA0002");
    data.conversion().table().table().deleteRecord();
    // With nothing matching, a new partner is added with the code after 0110.
    EXPECT_EQ(resolve("0002"), "0111");
}

TEST_P(PartnerTest, GapsAreFilledWhenAsked) {
    books::CompanyOptions company;
    // Adding 0106 leaves 0105 free.
    company.extraRecords["POPA"] = {{{"POPACTRL", "0106"}, {"POPANAZI", "Vrzel"}}};
    open(company);
    settings().set("ShF2", true);
    EXPECT_EQ(resolve("0003"), "0105");
    // With ShF2 on, the first new partner fills the gap at 0105; the next has no gap left below
    // 0106, so it gets 0107.
    EXPECT_EQ(resolve("0002"), "0107");
}

TEST_P(PartnerTest, AnExhaustedTemplateStopsTheRunAndAddsNothing) {
    open();
    // The template stops at 0104, the highest code already used, so no next code exists.
    settings().set("PSIF", "0104");
    const std::size_t before = partnerCount();
    EXPECT_THROW(resolve("0003"), RunStopped);
    // The stop comes before anything is written.
    EXPECT_EQ(partnerCount(), before);
}

TEST_P(PartnerTest, ACommonCodeServesPartnersWithoutTaxNumberWithTheirOwnNames) {
    open();
    settings().set("l_istictrl", true);
    // Partners without a tax number all resolve to 0102, but tirena keeps the client's own name
    // and street.
    settings().set("c_istictrl", "0102");
    EXPECT_EQ(resolve("0002"), "0102");
    EXPECT_EQ(ctx->tirena.popanazi, "Mesarija Žnidaršič");
    EXPECT_EQ(ctx->tirena.popaulca, "Glavni trg 3");
}

TEST_P(PartnerTest, ThePartnerSearchMayChooseAnExistingPartner) {
    open();
    settings().set("AskPopa", true);
    // The queued answer is what the partner search returns.
    ui.queuePartner(std::string("0102"));
    EXPECT_EQ(resolve("0003"), "0102");
    EXPECT_EQ(entry("0003"), "0102");
    ASSERT_EQ(ui.partnerSearches().size(), 1u);
    // The search shows the client's short name and name, separated by \r.
    EXPECT_EQ(ui.partnerSearches()[0].partner,
              "Originalni naziv stranke: \rBOR, Čistilni servis Bor d.o.o.");
    EXPECT_EQ(run.counters[kPartnersAdded], 0);
}

TEST(CodeTemplates, NextCodes) {
    struct Case {
        const char* last;
        const char* templ;
        const char* next;  // "" for none
    } cases[] = {{"0109", "9999", "0110"}, {"0109", "ZZZZ", "010A"}, {"01NZ", "ZZZZ", "01P0"},
                 {"0199", "0199", ""},     {"0101", "", "0102"},     {"0999", "9999", "1000"}};
    for (const Case& c : cases) {
        const auto next = novasifra(c.last, c.templ);
        EXPECT_EQ(next.value_or(""), c.next) << c.last << " " << c.templ;
    }
    // novasifram gives no code after 0999 under "9999", where novasifra gives 1000.
    EXPECT_EQ(novasifram("0999", "9999").value_or(""), "");
    EXPECT_EQ(novasifram("0998", "9999").value_or(""), "0999");
}

// Every test runs once for each of the two company folders.
INSTANTIATE_TEST_SUITE_P(BothKinds, PartnerTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
