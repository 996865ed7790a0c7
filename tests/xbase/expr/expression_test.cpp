/*
 * Compiles xbase expressions against one fixed layout and checks what they evaluate to on one
 * fixed record, which texts compilation refuses and why, and how deep nesting, huge lengths and
 * short records are handled. A parameterised suite pairs each expression text with its expected
 * Value. The check compares type and value, lets numbers differ by a tiny amount, and also checks
 * the compiled result type and, for character results, evaluateText. A second suite expects an
 * ExpressionError that carries the source text and contains a given part of the detail message.
 * Every case compiles against bookLayout and, where it evaluates, reads bookRecord.
 */
#include "xbase/expr/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_table.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using testing::TestLayout;
using testing::TestRecord;

// One layout with every field type the expressions read.
const TestLayout& bookLayout() {
    // Built once, on first use; every compile and every record in the file use this same layout.
    static const TestLayout layout = [] {
        TestLayout l("KNJIGA");
        l.add("NAME", 'C', 10)
            .add("CODE", 'C', 4)
            .add("AMOUNT", 'N', 8, 2)
            .add("COUNT", 'N', 5)
            .add("NEG", 'N', 6, 1)
            .add("DAY", 'D', 8)
            .add("EMPTYD", 'D', 8)
            .add("FLAG", 'L', 1)
            .add("NOFLAG", 'L', 1)
            .add("NOTE", 'M', 10);
        return l;
    }();
    return layout;
}

TestRecord bookRecord() {
    // Record number 7, which the RECNO() cases expect. EMPTYD and NOFLAG are left unset and keep
    // their blank form, which the empty-date and false-logical cases rely on.
    TestRecord r(bookLayout(), 7);
    r.set("NAME", "Abc Def")
        .set("CODE", "0100")
        .set("AMOUNT", "12.5")
        .set("COUNT", "42")
        .set("NEG", "-3.5")
        .set("DAY", "20240131")
        .set("FLAG", "T")
        .set("NOTE", "memo text");
    return r;
}

// Shorthands for expected Values; noDate is the empty date.
Value text(const std::string& s) {
    return Value::character(s);
}
Value num(double v) {
    return Value::number(v);
}
Value day(int y, int m, int d) {
    return Value::date(Date::fromYmd(y, m, d));
}
Value noDate() {
    return Value::date(Date());
}
Value yes() {
    return Value::logical(true);
}
Value no() {
    return Value::logical(false);
}

// Renders a Value with its type letter, for failure messages and for comparing non-numeric values.
// Any type other than C, N and D is shown as logical.
std::string show(const Value& v) {
    switch (v.type()) {
        case 'C':
            return "C\"" + v.asString() + "\"";
        case 'N':
            return "N" + std::to_string(v.asNumber().value);
        case 'D':
            return "D" + v.asDate().dtos();
        default:
            return v.asLogical() ? "L.T." : "L.F.";
    }
}

// Numbers match within 1e-9, so a result like COUNT / 4 does not fail on rounding. Values of other
// types compare by their rendered text.
bool same(const Value& a, const Value& b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
        case 'N':
            return std::fabs(a.asNumber().value - b.asNumber().value) < 1e-9;
        default:
            return show(a) == show(b);
    }
}

struct EvalCase {
    const char* text;
    Value expected;
};

class EvaluateTest : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluateTest, GivesTheDocumentedValue) {
    const auto& c = GetParam();
    const Expression e = Expression::compile(c.text, bookLayout());
    const TestRecord record = bookRecord();
    const Value v = e.evaluate(record);
    EXPECT_TRUE(same(v, c.expected))
        << c.text << " gave " << show(v) << ", expected " << show(c.expected);
    // The compile-time result type must agree with the type of the evaluated value.
    EXPECT_EQ(e.resultType(), c.expected.type()) << c.text;
    // For character results, evaluateText with a caller's buffer must give the same text as
    // evaluate.
    if (v.type() == 'C') {
        std::string buffer;
        EXPECT_EQ(e.evaluateText(record, buffer), v.asString()) << c.text;
    }
}

// Character fields come back padded to their width: "Abc Def" in C(10) gains 3 blanks. Memo fields
// come back unpadded. Field names, the table alias and the FIELD prefix match in any case, with ->
// or a dot.
INSTANTIATE_TEST_SUITE_P(
    FieldsAndLiterals, EvaluateTest,
    ::testing::Values(EvalCase{"NAME", text("Abc Def   ")}, EvalCase{"name", text("Abc Def   ")},
                      EvalCase{"FIELD->NAME", text("Abc Def   ")},
                      EvalCase{"knjiga->name", text("Abc Def   ")},
                      EvalCase{"Knjiga.Name", text("Abc Def   ")}, EvalCase{"AMOUNT", num(12.5)},
                      EvalCase{"COUNT", num(42)}, EvalCase{"NEG", num(-3.5)},
                      EvalCase{"DAY", day(2024, 1, 31)}, EvalCase{"EMPTYD", noDate()},
                      EvalCase{"FLAG", yes()}, EvalCase{"NOFLAG", no()},
                      EvalCase{"NOTE", text("memo text")}, EvalCase{"\"a'b\"", text("a'b")},
                      EvalCase{"[x\"y]", text("x\"y")}, EvalCase{".5", num(0.5)},
                      EvalCase{"12.50", num(12.5)}, EvalCase{".t.", yes()}, EvalCase{".Y.", yes()},
                      EvalCase{".f.", no()}, EvalCase{".n.", no()}));

// "-2 ** 2" gives 4, so unary minus binds tighter than power, and "2 ^ 3 ^ 2" gives 64, so power
// groups from the left. Division and modulo by zero give 0. Minus on text moves the left side's
// trailing blanks to the end: 'AB  ' - 'C' gives "ABC  ". Date plus number gives a date, and date
// minus date gives days. An empty date stays empty, and a result out of range becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, EvaluateTest,
    ::testing::Values(
        EvalCase{"-AMOUNT", num(-12.5)}, EvalCase{"+COUNT", num(42)},
        EvalCase{"COUNT * 2 + 1", num(85)}, EvalCase{"1 + 2 * 3", num(7)},
        EvalCase{"(1 + 2) * 3", num(9)}, EvalCase{"COUNT / 4", num(10.5)},
        EvalCase{"COUNT % 5", num(2)}, EvalCase{"2 ** 3", num(8)}, EvalCase{"2 ^ 3 ^ 2", num(64)},
        EvalCase{"-2 ** 2", num(4)}, EvalCase{"10 - 2 - 3", num(5)}, EvalCase{"COUNT / 0", num(0)},
        EvalCase{"COUNT % 0", num(0)}, EvalCase{"'AB  ' + 'C'", text("AB  C")},
        EvalCase{"'AB  ' - 'C'", text("ABC  ")}, EvalCase{"'' - 'C'", text("C")},
        EvalCase{"'AB ' - ''", text("AB ")}, EvalCase{"NAME - CODE", text("Abc Def0100   ")},
        EvalCase{"'A ' - 'B ' - 'C'", text("ABC  ")},
        EvalCase{"'A ' + ('B ' - 'C')", text("A BC ")}, EvalCase{"DAY + 1", day(2024, 2, 1)},
        EvalCase{"1 + DAY", day(2024, 2, 1)}, EvalCase{"DAY - 31", day(2023, 12, 31)},
        EvalCase{"DAY - CTOD('01.01.2024')", num(30)}, EvalCase{"EMPTYD + 5", noDate()},
        EvalCase{"DAY + 9999999", noDate()}));

// '=' compares only up to the right side's length, so 'ABC' = 'AB' is true and anything equals ''.
// '==' needs an exact match, trailing blanks included. Ordering is by byte value, so 'a' sorts
// after 'B' and the byte 0x9F after 'z'. An empty left side of $ is never contained.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, EvaluateTest,
    ::testing::Values(EvalCase{"'ABC' = 'AB'", yes()}, EvalCase{"'AB' = 'ABC'", no()},
                      EvalCase{"NAME = ''", yes()}, EvalCase{"'' = 'X'", no()},
                      EvalCase{"'ABC' > 'AB'", no()}, EvalCase{"'ABC' >= 'AB'", yes()},
                      EvalCase{"'AB' < 'ABC'", yes()}, EvalCase{"'ABC' != 'AB'", no()},
                      EvalCase{"'AB' <> 'ABC'", yes()}, EvalCase{"'ABC' # 'ABD'", yes()},
                      EvalCase{"'ABC' == 'AB'", no()}, EvalCase{"'AB ' == 'AB'", no()},
                      EvalCase{"'AB' == 'AB'", yes()}, EvalCase{"'a' < 'B'", no()},
                      EvalCase{"'\x9F' > 'z'", yes()}, EvalCase{"NAME = 'Abc'", yes()},
                      EvalCase{"'BC' $ 'ABCD'", yes()}, EvalCase{"'BD' $ 'ABCD'", no()},
                      EvalCase{"'' $ 'ABC'", no()}, EvalCase{"'Def' $ NAME", yes()},
                      EvalCase{"COUNT > 41.5", yes()}, EvalCase{"COUNT = 42", yes()},
                      EvalCase{"COUNT == 42", yes()}, EvalCase{"AMOUNT <= 12.5", yes()},
                      EvalCase{"NEG >= 0", no()}, EvalCase{"DAY > EMPTYD", yes()},
                      EvalCase{"EMPTYD = CTOD('')", yes()},
                      EvalCase{"DAY = CTOD('31.01.2024')", yes()}, EvalCase{"FLAG = .T.", yes()},
                      EvalCase{"NOFLAG < FLAG", yes()}, EvalCase{"FLAG != NOFLAG", yes()}));

// .AND. binds tighter than .OR. .NOT. and ! bind looser than comparisons, so ".NOT. COUNT = 42" is
// .NOT. (COUNT = 42), but tighter than .AND.
INSTANTIATE_TEST_SUITE_P(
    Logic, EvaluateTest,
    ::testing::Values(EvalCase{".t. .and. .F.", no()}, EvalCase{".F. .OR. .t.", yes()},
                      EvalCase{".NOT. .F.", yes()}, EvalCase{"!FLAG", no()},
                      EvalCase{"! .F.", yes()}, EvalCase{"FLAG.and.!NOFLAG", yes()},
                      EvalCase{"'A' = 'A' .AND. COUNT > 1 .OR. .F.", yes()},
                      EvalCase{".F. .AND. .F. .OR. .T.", yes()},
                      EvalCase{".T. .OR. .F. .AND. .F.", yes()}, EvalCase{".NOT. COUNT = 42", no()},
                      EvalCase{"!COUNT > 50 .and. FLAG", yes()}));

INSTANTIATE_TEST_SUITE_P(
    StrAndStrzero, EvaluateTest,
    ::testing::Values(
        EvalCase{"STR(5)", text("         5")}, EvalCase{"STR(5, 3)", text("  5")},
        EvalCase{"STR(3.14159, 6, 2)", text("  3.14")}, EvalCase{"STR(-2.5, 5)", text("   -3")},
        EvalCase{"STR(0.5, 4)", text("   1")}, EvalCase{"STR(123456, 5)", text("*****")},
        EvalCase{"STR(-123, 3)", text("***")}, EvalCase{"STR(8.995, 6, 2)", text("  9.00")},
        EvalCase{"STR(COUNT, 5)", text("   42")}, EvalCase{"STR(COUNT)", text("   42")},
        EvalCase{"STR(AMOUNT)", text("   12.50")}, EvalCase{"STR(-COUNT)", text("  -42")},
        EvalCase{"STR(5, 0)", text("         5")}, EvalCase{"STR(5, -1)", text("         5")},
        EvalCase{"STR(2.5, 1, 2)", text("3")}, EvalCase{"STR(5, 4, -2)", text("   5")},
        EvalCase{"STR(12345678901)", text("         12345678901")},
        EvalCase{"STR(RECNO())", text("         7")}, EvalCase{"STRZERO(42, 5)", text("00042")},
        EvalCase{"STRZERO(-42, 5)", text("-0042")}, EvalCase{"STRZERO(123456, 5)", text("*****")},
        EvalCase{"STRZERO(AMOUNT, 8, 2)", text("00012.50")},
        EvalCase{"STRZERO(COUNT)", text("00042")}, EvalCase{"STRZ(5, 3)", text("005")}));

// CTOD reads day.month.year, takes two-digit years as 19xx, skips leading junk and accepts '/'. It
// gives an empty date for an impossible day or month, a missing year or blank text.
INSTANTIATE_TEST_SUITE_P(Dates, EvaluateTest,
                         ::testing::Values(EvalCase{"DTOS(DAY)", text("20240131")},
                                           EvalCase{"DTOS(EMPTYD)", text("        ")},
                                           EvalCase{"DTOC(DAY)", text("31.01.2024")},
                                           EvalCase{"DTOC(EMPTYD)", text("  .  .    ")},
                                           EvalCase{"CTOD('31.01.2024')", day(2024, 1, 31)},
                                           EvalCase{"CTOD('1.2.24')", day(1924, 2, 1)},
                                           EvalCase{"CTOD('xx5/6/2020')", day(2020, 6, 5)},
                                           EvalCase{"CTOD('31.02.2024')", noDate()},
                                           EvalCase{"CTOD('13.13.2024')", noDate()},
                                           EvalCase{"CTOD('5.6')", noDate()},
                                           EvalCase{"CTOD('  ')", noDate()},
                                           EvalCase{"CTOD('')", noDate()}));

// SUBSTR counts a negative start from the end, treats start 0 as 1 and clamps a start before the
// text. TRIM and RTRIM drop only trailing blanks, while LTRIM and ALLTRIM also drop tabs and line
// breaks. PADL and PADR both keep the leftmost characters when cutting. Numbers pad in their field
// form and dates in DTOC form. An empty fill means blanks, and only the first fill character is
// used.
INSTANTIATE_TEST_SUITE_P(
    Strings, EvaluateTest,
    ::testing::Values(
        EvalCase{"UPPER(NAME)", text("ABC DEF   ")}, EvalCase{"LOWER(NAME)", text("abc def   ")},
        // Only ASCII letters change case: 852 letters stay as the reference indexes show.
        EvalCase{"UPPER('\x9F"
                 "a\xE7')",
                 text("\x9F"
                      "A\xE7")},
        EvalCase{"LOWER('\xAC"
                 "B\xE6')",
                 text("\xAC"
                      "b\xE6")},
        EvalCase{"UPPER(SUBSTR(NAME, 5))", text("DEF   ")},
        EvalCase{"SUBSTR('ABCDEF', 2, 3)", text("BCD")}, EvalCase{"SUBSTR('ABC', 5)", text("")},
        EvalCase{"SUBSTR('ABCDEF', -2)", text("EF")},
        EvalCase{"SUBSTR('ABCDEF', 0, 2)", text("AB")},
        EvalCase{"SUBSTR('ABC', -9, 2)", text("AB")}, EvalCase{"SUBSTR('ABC', 2, 0)", text("")},
        EvalCase{"SUBSTR('ABC', 2, 9)", text("BC")}, EvalCase{"SUBSTR('ABC', 3)", text("C")},
        EvalCase{"LEFT('ABC', 2)", text("AB")}, EvalCase{"LEFT('ABC', 0)", text("")},
        EvalCase{"LEFT('ABC', 5)", text("ABC")}, EvalCase{"RIGHT('ABC', 2)", text("BC")},
        EvalCase{"RIGHT('ABC', -1)", text("")}, EvalCase{"RIGHT('ABC', 9)", text("ABC")},
        EvalCase{"TRIM('  A  ')", text("  A")}, EvalCase{"RTRIM('A\t ')", text("A\t")},
        EvalCase{"LTRIM(' \t\r\nA ')", text("A ")}, EvalCase{"ALLTRIM(' \tA B  ')", text("A B")},
        EvalCase{"TRIM(NAME) + '|'", text("Abc Def|")}, EvalCase{"PADL('7', 3, '0')", text("007")},
        EvalCase{"PADR('ABCDE', 3)", text("ABC")}, EvalCase{"PADL('ABCDE', 3)", text("ABC")},
        EvalCase{"PAD('A', 3)", text("A  ")}, EvalCase{"PADL(AMOUNT, 8)", text("   12.50")},
        EvalCase{"PADR(AMOUNT, 7)", text("12.50  ")}, EvalCase{"PADL(42, 4, '*')", text("**42")},
        EvalCase{"PADL(DAY, 12)", text("  31.01.2024")}, EvalCase{"PADL('x', 0)", text("")},
        EvalCase{"PADL('x', 3, '')", text("  x")}, EvalCase{"PADR('x', 3, 'yz')", text("xyy")}));

// VAL reads a leading number and stops at the first other character, so '12,5' gives 12 and '1e3'
// gives 1; no number at all gives 0. EMPTY counts whitespace-only text, 0, the empty date and
// false as empty.
INSTANTIATE_TEST_SUITE_P(
    Others, EvaluateTest,
    ::testing::Values(
        EvalCase{"VAL('12,5')", num(12)}, EvalCase{"VAL(' -1.5x')", num(-1.5)},
        EvalCase{"VAL('')", num(0)}, EvalCase{"VAL('abc')", num(0)}, EvalCase{"VAL('1e3')", num(1)},
        EvalCase{"VAL('+.25')", num(0.25)}, EvalCase{"VAL(CODE)", num(100)},
        EvalCase{"IIF(FLAG, 'Y', 'N')", text("Y")}, EvalCase{"IIF(NOFLAG, 1, 2)", num(2)},
        EvalCase{"IIF(.T., DAY, EMPTYD)", day(2024, 1, 31)}, EvalCase{"IIF(.F., .F., .T.)", yes()},
        EvalCase{"EMPTY(NAME)", no()}, EvalCase{"EMPTY(' \t\r\n')", yes()},
        EvalCase{"EMPTY('')", yes()}, EvalCase{"EMPTY(0)", yes()}, EvalCase{"EMPTY(COUNT)", no()},
        EvalCase{"EMPTY(EMPTYD)", yes()}, EvalCase{"EMPTY(DAY)", no()},
        EvalCase{"EMPTY(NOFLAG)", yes()}, EvalCase{"EMPTY(NOTE)", no()},
        EvalCase{"DELETED()", no()}, EvalCase{"RECNO()", num(7)},
        // Function names: any case, and abbreviations down to four letters.
        EvalCase{"subs('ABCDEF', 2, 3)", text("BCD")}, EvalCase{"UPPE('a')", text("A")},
        EvalCase{"ALLT(' a ')", text("a")}, EvalCase{"DELE()", no()}, EvalCase{"RECN()", num(7)},
        EvalCase{"Substr('ab', 2)", text("b")}));

struct ErrorCase {
    const char* text;
    const char* detail;  // a part of the message
};

class CompileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Compiling without an error is a failure. The error must carry the exact source text and a detail
// containing the expected phrase.
TEST_P(CompileErrorTest, IsRefusedWithAReason) {
    const auto& c = GetParam();
    try {
        Expression::compile(c.text, bookLayout());
        ADD_FAILURE() << c.text << " compiled";
    } catch (const ExpressionError& e) {
        EXPECT_EQ(e.expression(), c.text);
        EXPECT_NE(e.detail().find(c.detail), std::string::npos) << c.text << ": " << e.detail();
    }
}

// "COUNT = 1 = 2" fails because the first comparison already yields a logical. STR of a computed
// number or of a non-integer literal has no width to take, so it needs one given.
INSTANTIATE_TEST_SUITE_P(
    Refused, CompileErrorTest,
    ::testing::Values(
        ErrorCase{"NOSUCH", "unknown field NOSUCH"}, ErrorCase{"NOSUCH(1)", "unknown function"},
        ErrorCase{"SUB('a', 1)", "unknown function"}, ErrorCase{"STRX(1)", "unknown function"},
        ErrorCase{"DESCEND(NAME)", "unknown function"}, ErrorCase{"OTHER->NAME", "alias OTHER"},
        ErrorCase{"M->NAME", "alias M"}, ErrorCase{"KNJIGA->NOSUCH", "unknown field"},
        ErrorCase{"'1' + 1", "cannot combine"}, ErrorCase{"DAY = '20240101'", "cannot combine"},
        ErrorCase{"DAY + DAY", "cannot combine"}, ErrorCase{"1 - DAY", "cannot combine"},
        ErrorCase{"'a' * 'b'", "cannot combine"}, ErrorCase{"COUNT = 1 = 2", "cannot combine"},
        ErrorCase{"'a' $ 1", "cannot combine"}, ErrorCase{"1 $ 2", "cannot combine"},
        ErrorCase{"-'a'", "needs a number"}, ErrorCase{".NOT. 1", "needs a logical"},
        ErrorCase{"1 .AND. .T.", "cannot combine"}, ErrorCase{"STR('x')", "must be numeric"},
        ErrorCase{"STR(AMOUNT * 2)", "without a width"}, ErrorCase{"STR(1.5)", "without a width"},
        ErrorCase{"SUBSTR('a')", "takes 2 to 3"}, ErrorCase{"DELETED(1)", "takes 0"},
        ErrorCase{"EMPTY()", "takes 1"}, ErrorCase{"IIF(FLAG, 1, 'a')", "one type"},
        ErrorCase{"IIF(1, 1, 2)", "must be logical"}, ErrorCase{"PADL(FLAG, 3)", "logical"},
        ErrorCase{"PADL(AMOUNT / 3, 3)", "integer"}, ErrorCase{"UPPER(1)", "must be character"},
        ErrorCase{"DTOS(NAME)", "must be date"}, ErrorCase{"NAME +", "unexpected end"},
        ErrorCase{"", "unexpected end"}, ErrorCase{"(NAME", "expected ')'"},
        ErrorCase{"'abc", "unterminated"}, ErrorCase{"NAME @ 1", "unexpected character '@'"},
        ErrorCase{"1 2", "unexpected '2'"}, ErrorCase{"STR(1,)", "unexpected ')'"},
        ErrorCase{"KNJIGA->", "unexpected end"}, ErrorCase{"5.", "unexpected"},
        ErrorCase{"NAME := 'x'", "unexpected character ':'"}));

// 500 levels of parentheses and a chain of 5001 operands are both over the limits, while 20 levels
// compile to a numeric result.
TEST(Expression, RefusesNestingBeyondItsLimit) {
    const std::string deep = std::string(500, '(') + "1" + std::string(500, ')');
    EXPECT_THROW(Expression::compile(deep, bookLayout()), ExpressionError);
    std::string longChain = "1";
    for (int i = 0; i < 5000; ++i)
        longChain += "+1";
    EXPECT_THROW(Expression::compile(longChain, bookLayout()), ExpressionError);
    const std::string fine = std::string(20, '(') + "1" + std::string(20, ')');
    EXPECT_EQ(Expression::compile(fine, bookLayout()).resultType(), 'N');
}

// Hostile depths far beyond the limits: each form nested 100000 times is refused with an
// ExpressionError, never by running out of stack.
TEST(Expression, HundredThousandFoldNestingIsAnError) {
    constexpr int kTimes = 100000;
    const auto repeat = [](const std::string& piece) {
        std::string out;
        for (int i = 0; i < kTimes; ++i)
            out += piece;
        return out;
    };
    // Each form takes another path: parentheses, long binary chains, mixed precedence, prefix
    // operators, nested calls and comparisons.
    const std::string forms[] = {
        repeat("(") + "1" + repeat(")"),         "1" + repeat("+1"),       "1" + repeat("-1*2"),
        repeat("(1+") + "1" + repeat(")"),       repeat("-") + "1",        repeat(".NOT. ") + ".T.",
        repeat("UPPER(") + "NAME" + repeat(")"), "NAME" + repeat("+NAME"), "1" + repeat("<1"),
    };
    for (const std::string& text : forms)
        EXPECT_THROW(Expression::compile(text, bookLayout()), ExpressionError)
            << text.substr(0, 20);
}

// Lengths the blank record already shows are refused at compile time, others when met.
TEST(Expression, HugeLengthsAreErrorsNamingTheExpression) {
    // Compile and evaluate run in one try, so the test passes whichever of them throws. COUNT is
    // 42 here, which asks STRZERO for a width of 420000.
    const TestRecord record = bookRecord();
    for (const char* text :
         {"STR(1, 100000)", "PADL('x', 1000000000)", "STRZERO(1, COUNT * 10000)"}) {
        try {
            Expression::compile(text, bookLayout()).evaluate(record);
            ADD_FAILURE() << text;
        } catch (const ExpressionError& err) {
            EXPECT_EQ(err.expression(), text);
            EXPECT_NE(err.detail().find("too large"), std::string::npos) << err.detail();
        }
    }
}

TEST(Expression, ShortRecordIsAnErrorNotARead) {
    const Expression e = Expression::compile("NOTE + NAME", bookLayout());
    TestRecord record = bookRecord();
    // A 6-byte record, shorter than the layout; reading NOTE or NAME from it must throw instead of
    // reading past its end.
    record.setRaw(" short");
    EXPECT_THROW(e.evaluate(record), Error);
    EXPECT_THROW(e.test(record), Error);
}

TEST(Expression, DeletedAndRecnoComeFromTheRecord) {
    const Expression e = Expression::compile("DELETED() .AND. RECNO() = 9", bookLayout());
    // A record built directly for number 9, not deleted until setDeleted.
    TestRecord record(bookLayout(), 9);
    EXPECT_FALSE(e.test(record));
    record.setDeleted(true);
    EXPECT_TRUE(e.test(record));
    EXPECT_FALSE(Expression::compile("!DELETED()", bookLayout()).test(record));
}

TEST(Expression, IsMovableAndKeepsItsText) {
    Expression a = Expression::compile("UPPER(name)", bookLayout());
    // b keeps the source text exactly as written, lower-case field name included, and still
    // evaluates after the move.
    Expression b = std::move(a);
    EXPECT_EQ(b.text(), "UPPER(name)");
    EXPECT_EQ(b.evaluate(bookRecord()).asString(), "ABC DEF   ");
}

}  // namespace
}  // namespace xbase
