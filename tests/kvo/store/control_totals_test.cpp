// The control totals table and its difference lines, and how amounts are written in them.

#include "kvo/store/control_totals.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

TEST(ControlTotalsTest, AmountsHaveADecimalCommaAndPointsBetweenThousands) {
    // Two decimals after a comma and points every three digits. Rounding to the cent can carry
    // into a new group, so 999.999 becomes 1.000,00, and 0.005 rounds up to 0,01.
    const std::pair<double, const char*> cases[] = {
        {0, "0,00"},
        {0.005, "0,01"},
        {-0.4, "-0,40"},
        {999.999, "1.000,00"},
        {1234567.8, "1.234.567,80"},
        {-1000, "-1.000,00"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(amountText(amount), text) << amount;
}

TEST(ControlTotalsTest, ASumDiffersOnlyByHalfACentOrMore) {
    ControlTotals totals;
    KindTotals& racn = totals.kind("RACN");
    racn.sum(TotalsSide::Package, "RACNZNES", 100.10);
    // Sums are kept per kind, per name and per side. The 1e-9 here and the error of 0.1 + 0.2
    // against 0.3 stay far under half a cent, so no difference is reported.
    racn.sum(TotalsSide::Books, "RACNZNES", 100.1 + 1e-9);
    racn.sum(TotalsSide::Package, "osnova 9981", 0.1);
    racn.sum(TotalsSide::Package, "osnova 9981", 0.2);
    racn.sum(TotalsSide::Books, "osnova 9981", 0.3);
    EXPECT_TRUE(totals.differences().empty());

    // 21.99 against 22 is a full cent apart. The difference is books minus package, giving -0,01.
    racn.sum(TotalsSide::Package, "DDV 9981", 22);
    racn.sum(TotalsSide::Books, "DDV 9981", 21.99);
    EXPECT_EQ(totals.differences(),
              std::vector<std::string>{"NAPAKA! Kontrolni seštevek DDV 9981 (izdani računi "
                                       "(RACN)) v knjigah 21,99, v paketu 22,00, razlika -0,01."});
}

TEST(ControlTotalsTest, TheTableHasABlockPerKindInTheOrderTheyRan) {
    ControlTotals totals;
    // With no kind touched, the table has no lines at all, not even its heading.
    EXPECT_TRUE(totals.table().empty());
    KindTotals& stro = totals.kind("STRO");
    stro.documents = 2;
    stro.added = 1;
    stro.skipped = 1;
    stro.numberAdded("240007");
    stro.sum(TotalsSide::Package, "STROZNES", 1234.5);
    stro.sum(TotalsSide::Books, "STROZNES", 1000);
    KindTotals& knzr = totals.kind("KNZR");
    knzr.withLines = true;
    knzr.lines = 3;
    // kind() hands back the same object for a name already used, so counts set earlier are kept.
    EXPECT_EQ(&totals.kind("STRO"), &stro);

    // There is one block per kind, in the order kind() first saw them. A single numberAdded call
    // gives the same first and last number. A sum row whose sides differ ends in RAZLIKA. The
    // lines row appears only for a kind with withLines set, and the rejected count is 0 without
    // being set.
    const std::vector<std::string> expected{
        "Kontrolni seštevki prenosa",
        "",
        "prejeti računi (STRO)",
        "  Dokumenti, izbrani za prenos      2",
        "  Dodani                            1",
        "  Preskočeni, že preneseni          1",
        "  Zavrnjeni z napako                0",
        "  Prvi in zadnji dodani             240007 240007",
        "  Seštevek                                       Paket            Knjige",
        "  STROZNES                                    1.234,50          1.000,00  RAZLIKA",
        "",
        "izpiski in blagajna (KNZR)",
        "  Dokumenti, izbrani za prenos      0",
        "  Vrstice izbranih dokumentov       3",
        "  Dodani                            0",
        "  Preskočeni, že preneseni          0",
        "  Zavrnjeni z napako                0",
    };
    EXPECT_EQ(totals.table(), expected);
}

}  // namespace
}  // namespace kvo
