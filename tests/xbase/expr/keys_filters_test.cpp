// Key types and lengths on the blank record, the suite's filter texts, and SORTNAME().

#include <gtest/gtest.h>

#include "test_table.h"
#include "xbase/codepage/codepage.h"
#include "xbase/error.h"
#include "xbase/expr/expression.h"

namespace xbase {
namespace {

using testing::TestLayout;
using testing::TestRecord;

// Builds the layout once, on first call, and every test in this file shares it; offsets run in the
// order the fields are added, so KNZROZNA sits at byte 1 after the deletion byte and each later
// field follows the one before.
const TestLayout& suiteLayout() {
    static const TestLayout layout = [] {
        TestLayout l("SUITE");
        l.add("KNZROZNA", 'C', 1)
            .add("KNZRDVAL", 'C', 3)
            .add("KNZRDATI", 'D', 8)
            .add("KNZRZAPO", 'N', 5)
            .add("KNZRZAPZ", 'N', 5)
            .add("KNZRVBRE", 'N', 14, 2)
            .add("POPACTRL", 'C', 4)
            .add("POPANAZI", 'C', 35)
            .add("PRAPOZNA", 'C', 2)
            .add("PRAPCTRL", 'C', 6)
            .add("PRAPINDX", 'N', 5)
            .add("KVOCTRL", 'C', 4)
            .add("KVOSOUR", 'C', 10)
            .add("POPAOPOM", 'M', 10)
            .add("POPAAKT", 'L', 1);
        return l;
    }();
    return layout;
}

// One expected outcome of compiling a key text: the result type letter and the length the compiled
// expression reports.
struct KeyCase {
    const char* text;
    char type;
    int length;
};

class KeyLengthTest : public ::testing::TestWithParam<KeyCase> {};

// Only compiles the text, with no record set up, so type and length must already be known once
// compile returns.
TEST_P(KeyLengthTest, ComesFromTheBlankRecord) {
    const Expression e = Expression::compile(GetParam().text, suiteLayout());
    EXPECT_EQ(e.resultType(), GetParam().type) << GetParam().text;
    EXPECT_EQ(e.resultLength(), GetParam().length) << GetParam().text;
}

// Lengths add up across concatenation, e.g. 1 + 3 + 5 + 5 = 14 for the first key, 3 + 8 = 11 when
// DTOS gives eight characters, and 8 for the numeric field whatever its width; TRIM, ALLTRIM and
// the memo report 0, and IIF reports 4, the length of POPACTRL, because the blank logical takes
// the second branch.
INSTANTIATE_TEST_SUITE_P(
    SuiteKeys, KeyLengthTest,
    ::testing::Values(KeyCase{"KNZROZNA+KNZRDVAL+STR(KNZRZAPO,5)+STR(KNZRZAPZ,5)", 'C', 14},
                      KeyCase{"PRAPOZNA+PRAPCTRL+str(prapindx,5)", 'C', 13},
                      KeyCase{"KVOCTRL+KVOSOUR", 'C', 14}, KeyCase{"UPPER(POPANAZI)", 'C', 35},
                      KeyCase{"KNZRDVAL+DTOS(KNZRDATI)", 'C', 11},
                      KeyCase{"DTOS(KNZRDATI)+KNZROZNA", 'C', 9}, KeyCase{"KNZRZAPO", 'N', 8},
                      KeyCase{"KNZRDATI", 'D', 8}, KeyCase{"POPAAKT", 'L', 1},
                      KeyCase{"KNZRVBRE>0", 'L', 1}, KeyCase{"SUBSTR(POPANAZI, 3, 4)", 'C', 4},
                      KeyCase{"LEFT(POPANAZI, 5)", 'C', 5}, KeyCase{"PADR(POPACTRL, 20)", 'C', 20},
                      KeyCase{"TRIM(POPANAZI)", 'C', 0}, KeyCase{"ALLTRIM(POPACTRL)", 'C', 0},
                      KeyCase{"POPAOPOM", 'C', 0}, KeyCase{"DTOC(KNZRDATI)", 'C', 10},
                      KeyCase{"IIF(POPAAKT, POPANAZI, POPACTRL)", 'C', 4},
                      KeyCase{"SORTNAME(POPANAZI)", 'C', 35}, KeyCase{"KNZRDATI + 1", 'D', 8}));

// One filter check: the filter text, the POPACTRL, KNZRDATI and KNZRZAPO field texts to store, and
// whether the record should pass.
struct FilterCase {
    const char* filter;
    const char* popactrl;
    const char* dati;
    const char* zapo;
    bool selected;
};

class SuiteFilterTest : public ::testing::TestWithParam<FilterCase> {};

// An empty text is padded to the field width with spaces, so "" leaves POPACTRL as four blanks and
// the date as eight blanks; the number goes through formatNumber, so "0" is stored right-aligned
// in five places.
TEST_P(SuiteFilterTest, SelectsWithExactOff) {
    const auto& c = GetParam();
    const Expression filter = Expression::compile(c.filter, suiteLayout());
    TestRecord r(suiteLayout());
    r.set("POPACTRL", c.popactrl).set("KNZRDATI", c.dati).set("KNZRZAPO", c.zapo);
    EXPECT_EQ(filter.test(r), c.selected)
        << c.filter << " on '" << c.popactrl << "' '" << c.dati << "' " << c.zapo;
}

// A blank POPACTRL fails because a space sorts below '0'; "0000" fails because the test is
// strictly greater.
constexpr const char* kAbove = "POPACTRL>\"0000\"";
// With "010 " the space sorts below '0', so the value is below "0100" and the record is dropped
// even though its first three characters match.
constexpr const char* kBetween = "POPACTRL<\"9999\".and.POPACTRL>\"0100\"";
// Both halves must hold: a blank date fails the date test, and zero or negative KNZRZAPO fails the
// count test.
constexpr const char* kRecent = "dtos(knzrdati)>=\"20240101\".and.KNZRZAPO>0";

INSTANTIATE_TEST_SUITE_P(SuiteFilters, SuiteFilterTest,
                         ::testing::Values(FilterCase{kAbove, "    ", "", "0", false},
                                           FilterCase{kAbove, "0000", "", "0", false},
                                           FilterCase{kAbove, "0001", "", "0", true},
                                           FilterCase{kAbove, "A123", "", "0", true},
                                           FilterCase{kBetween, "0100", "", "0", false},
                                           FilterCase{kBetween, "0101", "", "0", true},
                                           FilterCase{kBetween, "5000", "", "0", true},
                                           FilterCase{kBetween, "9999", "", "0", false},
                                           FilterCase{kBetween, "010 ", "", "0", false},
                                           FilterCase{kRecent, "", "20240101", "1", true},
                                           FilterCase{kRecent, "", "20231231", "5", false},
                                           FilterCase{kRecent, "", "", "5", false},
                                           FilterCase{kRecent, "", "20240505", "0", false},
                                           FilterCase{kRecent, "", "20240505", "-3", false}));

// The same five letters are converted into each code page with fromUtf8, so the key must come out
// the same whichever page the layout uses.
TEST(SortnameFunction, WorksInTheLayoutCodePage) {
    // č š ž ć đ and their capitals, in each page; the key is the same for both cases.
    const std::string utf8Lower = "čšžćđ";
    const std::string utf8Upper = "ČŠŽĆĐ";
    for (CodePage cp : {CodePage::Cp852, CodePage::Cp1250}) {
        TestLayout layout("T", cp);
        layout.add("NAME", 'C', 5).add("OTHER", 'C', 5);
        TestRecord r(layout);
        r.set("NAME", fromUtf8(utf8Lower, cp)).set("OTHER", fromUtf8(utf8Upper, cp));
        const Expression e = Expression::compile("SORTNAME(NAME)", layout);
        const std::string key = e.evaluate(r).asString();
        EXPECT_EQ(key, "DV^CF");
        // Lower and upper case of each letter give the same key, so the comparison holds.
        EXPECT_EQ(Expression::compile("sortname(OTHER) == SORTNAME(NAME)", layout).test(r), true);
    }
}

// Each key must be strictly greater than the one before, so C, Ć, Č, D, Đ and S, Š, Z, Ž must fall
// in that order; the first key is compared with an empty string, so it must not be empty.
TEST(SortnameFunction, OrdersNamesTheSlovenianWay) {
    TestLayout layout("T");
    layout.add("NAME", 'C', 8);
    const Expression key = Expression::compile("SORTNAME(NAME)", layout);
    std::string previous;
    for (const char* name :
         {"Cvet", "Ćiro", "čas", "Dan", "Đuro", "Erik", "Sara", "Šime", "Tone", "Zala", "žaba"}) {
        TestRecord r(layout);
        r.set("NAME", fromUtf8(name, CodePage::Cp852));
        const std::string k = key.evaluate(r).asString();
        EXPECT_LT(previous, k) << name;
        previous = k;
    }
}

// add takes the name, the argument count, the result type and the body; find ignores case but
// needs the whole name, so "TWIC" finds nothing.
TEST(FunctionRegistry, NamesAreCaseBlindAndCallsAreChecked) {
    FunctionRegistry registry;
    registry.add("Twice", 1, 'N', [](const std::vector<Value>& a, const CallContext&) {
        return Value::number(a[0].asNumber().value * 2);
    });
    registry.add("BROKEN", 0, 'N', [](const std::vector<Value>&, const CallContext&) {
        return Value::logical(true);
    });
    EXPECT_NE(registry.find("twice"), nullptr);
    EXPECT_EQ(registry.find("TWIC"), nullptr);
    EXPECT_EQ(FunctionRegistry::standard().find("SortName")->resultType, 'C');

    TestRecord r(suiteLayout());
    // KNZRZAPO is stored as "   21", read back as 21 and doubled to 42.
    r.set("KNZRZAPO", "21");
    EXPECT_EQ(Expression::compile("TWICE(KNZRZAPO)", suiteLayout(), registry)
                  .evaluate(r)
                  .asNumber()
                  .value,
              42);
    // The argument count is checked at compile time, so two arguments to a one-argument function
    // fail before any record is seen.
    EXPECT_THROW(Expression::compile("TWICE(1, 2)", suiteLayout(), registry), ExpressionError);
    // The registry replaces the standard one: SORTNAME is unknown here.
    EXPECT_THROW(Expression::compile("SORTNAME(POPACTRL)", suiteLayout(), registry),
                 ExpressionError);
    // A function that returns a value of the wrong type is caught at once (the blank record).
    EXPECT_THROW(Expression::compile("BROKEN()", suiteLayout(), registry), ExpressionError);
}

}  // namespace
}  // namespace xbase
