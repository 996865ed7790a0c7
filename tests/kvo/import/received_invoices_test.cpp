// The received invoices' selection window (what it proposes after earlier transfers, and the
// client's invoices its "Podatki stranke" lists) and the check of the internal number range.

#include "kvo/import/received_invoices.h"

#include "import_fixture.h"
#include "kvo/import/client_document_list.h"
#include "kvo/import/received_numbering.h"

namespace kvo {
namespace {

using test::ImportFixture;

class ReceivedInvoiceTest : public ImportFixture {
  protected:
    // Runs the importer up to its window, which the user cancels; the window as it was shown.
    SelectionWindow shownWindow() {
        // Queues a cancel, so the run stops at the window and writes no documents.
        ui.queueSelection({false, {}});
        PartnerResolver partners(*ctx);
        VatMaterials vat(*ctx);
        DocumentBatches batches(*ctx);
        // dodajstro takes the resolver, the VAT materials and the batches, all built new for each
        // window.
        dodajstro(*ctx, partners, vat, batches);
        return ui.selections().back();
    }
};

TEST_P(ReceivedInvoiceTest, TheWindowProposesFromTheLastTransferredInvoice) {
    open();
    const xbase::Date today = ctx->today;
    SelectionWindow first = shownWindow();
    EXPECT_EQ(first.caption, "Dodatna selekcija prenosa prejetih faktur");
    // vrsta 2 is the value this window carries for received invoices.
    EXPECT_EQ(first.vrsta, 2);
    EXPECT_TRUE(first.clientDocumentsButton && first.receiptPanel && first.postingPanel);
    EXPECT_FALSE(first.durPanel);
    EXPECT_TRUE(first.lastNumber.empty());
    EXPECT_TRUE(first.receipt.from.empty());
    // With no earlier transfer, receipt runs from open up to today.
    EXPECT_EQ(first.receipt.to, today);
    for (const DateRange* r : {&first.document, &first.posting, &first.vat, &first.dur})
        EXPECT_TRUE(r->from.empty() && r->to.empty());
    EXPECT_EQ(first.toNumber, "");  // the business year is set

    const xbase::Date z = xbase::Date::fromYmd(2024, 1, 20);
    data.conversion().addDocument("STRO", "240001", "240001", xbase::Date::fromYmd(2024, 1, 10));
    // Records two transferred invoices; 240002 on 2024-01-20 is the later one.
    data.conversion().addDocument("STRO", "240002", "240002", z);
    const SelectionWindow later = shownWindow();
    EXPECT_EQ(later.lastNumber, "240002");
    EXPECT_EQ(later.lastDate, z);
    // Posting and receipt are proposed from the day after the last transfer, 2024-01-21, up to
    // today.
    EXPECT_EQ(later.posting.from, z.addDays(1));
    EXPECT_EQ(later.posting.to, today);
    EXPECT_EQ(later.receipt.from, z.addDays(1));
    EXPECT_EQ(later.receipt.to, today);
    EXPECT_TRUE(later.document.from.empty() && later.document.to.empty());
    EXPECT_TRUE(later.vat.from.empty() && later.vat.to.empty());

    // Source locations: no last document, and "??????" without a business year.
    settings().set("c_ID", std::string("1,Trgovina,0"));
    // Source locations are set and the business year is cleared.
    settings().set("PoslovnoLeto", 0);
    const SelectionWindow located = shownWindow();
    EXPECT_TRUE(located.lastNumber.empty());
    EXPECT_EQ(located.toNumber, "??????");
    // A cancelled window adds no costs.
    EXPECT_EQ(run.counters[kCostsAdded], 0);
}

TEST_P(ReceivedInvoiceTest, PodatkiStrankeListsTheClientsInvoicesInNumberOrder) {
    open();
    const SelectionWindow window = shownWindow();
    // The "Podatki stranke" button's list is built on request through this callback.
    ASSERT_TRUE(window.clientDocuments);
    const ClientDocumentList list = window.clientDocuments();
    EXPECT_EQ(list.caption, "Prejeti računi, ki jih je poslala stranka");
    std::vector<std::string> titles;
    for (const auto& c : list.columns)
        titles.push_back(c.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Št.rač.", "VD", "Dat.dok.", "Dat.knj.", "Dat.prej.",
                                        "Dat.DDV", "Dat.DUR", "Popa", "Naziv", "Znesek"}));
    // Rows are in invoice-number order: 240001, 240002, 240003.
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[1], (std::vector<std::string>{"240002", "PR", "20.01.2024", "20.01.2024",
                                                      "20.01.2024", "20.01.2024", "20.01.2024",
                                                      "0001", "Trgovina Lipa d.o.o.", "1220.00"}));
    EXPECT_EQ(list.rows[0][0], "240001");
    EXPECT_EQ(list.rows[2][0], "240003");

    // The issued invoices' twin, and nothing for the kinds without one.
    const ClientDocumentList issued = clientDocumentList(*source, 1);
    EXPECT_EQ(issued.caption, "Računi, ki jih je poslala stranka");
    ASSERT_EQ(issued.columns.size(), 11u);
    ASSERT_EQ(issued.rows.size(), 3u);
    EXPECT_EQ(issued.rows[0].front(), "240001");
    EXPECT_EQ(issued.rows[0].back(), "1464.00");
    // Kind 0 has no list, shown by having no columns.
    EXPECT_TRUE(clientDocumentList(*source, 0).columns.empty());
}

// 240001's text names 240002. A run stopped after 240001 went into the books and before 240002
// did leaves the text with the client's number; the next import gives it 240002's number in
// the books.
TEST_P(ReceivedInvoiceTest, ATextNamingAnInvoiceNotInTheBooksWhenTheRunStoppedGetsItsNumberLater) {
    books::PackageOptions package;
    package.extraRecords["PTXT"] = {{{"PTXTOZNA", "STRA"},
                                     {"PTXTOZN1", "240"},
                                     {"PTXTCTRL", "0010"},
                                     {"PTXTTEXT", "240002 Naročilo desk"}}};
    open({}, package);
    source->open(SourceTable::Ptxt);
    settings().set("K_STRO", true);
    settings().set("S_ODST", std::string("0100"));
    // Internal numbers are given from the range 0100 to 0199; the books show them as 240100,
    // 240101 and so on.
    settings().set("S_DOST", std::string("0199"));
    const auto textOf = [&](const std::string& number) {
        xbase::IndexedTable& ptxt = data.table(BookTable::Ptxt);
        // Order 1 is keyed by the text marker and the document number, so "STRA" plus the number
        // finds the text.
        ptxt.setOrder(std::size_t{1});
        return ptxt.table().seek("STRA" + number)
                   ? ptxt.table().getText(ptxt.table().fieldPos("PTXTTEXT"))
                   : std::string("?");
    };
    const auto import = [&](DocumentBatches::Limits limits) {
        PartnerResolver partners(*ctx);
        VatMaterials vat(*ctx);
        DocumentBatches batches(*ctx, limits);
        dodajstro(*ctx, partners, vat, batches);
    };

    // Each invoice its own group; the stop comes as the second one is written out.
    DocumentBatches::Limits stopping;
    // One document per group, so each invoice is written out on its own.
    stopping.maxDocuments = 1;
    stopping.beforeWriteOut = [&] {
        // The second invoice's cost has been counted, so the throw comes as its group is written
        // out.
        if (run.counters[kCostsAdded] == 2)
            throw std::runtime_error("stopped");
    };
    EXPECT_THROW(import(stopping), std::runtime_error);
    EXPECT_EQ(data.conversion().find("STRO", "240001"), "240100");
    // The stop left 240002 out of the books, so its text still carries the client's number.
    EXPECT_EQ(data.conversion().find("STRO", "240002"), std::nullopt);
    EXPECT_EQ(textOf("240100"), "240002 Naročilo desk");

    import({});
    EXPECT_EQ(data.conversion().find("STRO", "240002"), "240101");
    EXPECT_EQ(textOf("240100"), "240101 Naročilo desk");
    // Another invoice's text names 240002 as well and gets the same number.
    EXPECT_EQ(textOf("240102"), "240101 Prevoz desk");
}

TEST(ReceivedNumberingTest, TheRangeSettingsMustBeSerials) {
    struct Case {
        const char* low;
        const char* high;
        bool good;
    };
    for (const Case& c :
         {Case{"", "", true}, Case{"0100", "0199", true}, Case{"0100", "ZZZZ", true},
          Case{"", "01A9", true}, Case{"100", "", false}, Case{"01000", "", false},
          Case{"A100", "", false}, Case{"0100", "01a9", false}, Case{"0100", "01 9", false}}) {
        // badSerialRange returns a value only when the range is bad. The cases show four
        // characters of digits or capital letters passing, while three or five characters, a low
        // end starting with a letter, lower case, or a space fail.
        EXPECT_EQ(!badSerialRange(c.low, c.high).has_value(), c.good) << c.low << "-" << c.high;
    }
}

// Both company folder kinds run every test.
INSTANTIATE_TEST_SUITE_P(BothKinds, ReceivedInvoiceTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
