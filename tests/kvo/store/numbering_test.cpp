/*
 * Checks the six-character numbers: two year digits, then a four-digit serial that continues past
 * 9999 as a letter with three digits. successorNumber steps through them and rejects anything
 * malformed. shiftNumber adds an offset to all-digit numbers. displayNumber and invoiceLabel give
 * the printed forms.
 */
#include "kvo/store/numbering.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

TEST(NumberingTest, SuccessorStaysInTheYearAndMovesToLetterSerials) {
    struct Case {
        const char* number;
        const char* next;
    };
    // For example "249999" is followed by "24A000", and "24A999" by "24B000". The year digits
    // never change.
    for (const Case c :
         {Case{"240015", "240016"}, Case{"249998", "249999"}, Case{"249999", "24A000"},
          Case{"24A123", "24A124"}, Case{"24A998", "24A999"}, Case{"24A999", "24B000"},
          Case{"24B999", "24C000"}, Case{"240000", "240001"}, Case{"000099", "000100"}}) {
        EXPECT_EQ(successorNumber(c.number), c.next) << c.number;
    }
}

TEST(NumberingTest, SuccessorWalksThroughTheFirstLetterSerial) {
    // Step 1 reaches 24A000, steps 2 to 1000 reach 24A999, and step 1001 gives 24B000.
    std::string n = "249999";
    for (int i = 0; i < 1001; ++i)
        n = successorNumber(n);
    EXPECT_EQ(n, "24B000");
}

TEST(NumberingTest, ANumberThatIsNotANumberHasNoSuccessor) {
    // A blank or letter inside the serial (or a number of the wrong length) is an error, never
    // the same number again: a loop looking for a free number must end.
    for (const char* number : {"24 015", "2401A5", "24001 ", "  0015", "24A1 2", "24AB12", "249A12",
                               "24001", "2400150", ""}) {
        // Blanks, a letter outside the first serial place, a second letter, and lengths other than
        // six, empty included, all throw NumberError.
        EXPECT_THROW(successorNumber(number), NumberError) << '"' << number << '"';
    }
    try {
        // The error text names the rejected number.
        successorNumber("24 015");
    } catch (const NumberError& e) {
        EXPECT_NE(std::string(e.what()).find("24 015"), std::string::npos) << e.what();
    }
}

TEST(NumberingTest, ShiftAddsTheLocationDifference) {
    // The offset is added to the whole six digits (200002 + 3000 = 203002). A number holding a
    // blank or letter, or an empty one, is returned unchanged.
    EXPECT_EQ(shiftNumber("200002", 3000), "203002");
    EXPECT_EQ(shiftNumber("000012", 3000), "003012");
    EXPECT_EQ(shiftNumber("200002", 0), "200002");
    EXPECT_EQ(shiftNumber(" 20002", 3000), " 20002");
    EXPECT_EQ(shiftNumber("24A001", 3000), "24A001");
    EXPECT_EQ(shiftNumber("", 3000), "");
}

TEST(NumberingTest, DisplayAndLabelForms) {
    // The serial loses its leading zeros and is right-aligned in four places before "/year". A
    // letter serial is shown whole, and invoiceLabel puts "RA " in front.
    EXPECT_EQ(displayNumber("240012"), "  12/24");
    EXPECT_EQ(displayNumber("240100"), " 100/24");
    EXPECT_EQ(displayNumber("240000"), "   0/24");
    EXPECT_EQ(displayNumber("249999"), "9999/24");
    EXPECT_EQ(displayNumber("24A012"), "A012/24");
    EXPECT_EQ(invoiceLabel("240012"), "RA   12/24");
}

}  // namespace
}  // namespace kvo
