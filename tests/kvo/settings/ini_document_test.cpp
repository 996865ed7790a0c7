/*
 * Tests IniDocument, an in-memory ini text that reads values by section and key and edits them
 * while giving back every unchanged byte. Section and key names compare case-blind, Windows-1250
 * letters included. Blanks are trimmed, the first of duplicate names wins, and lines that are not
 * keys are skipped. Writes replace a key's line, add a new key after the last key of its section
 * or a new section at the end, and store values in Windows-1250. Names or values that would break
 * the line format are refused.
 */
#include "kvo/settings/ini_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvo {
namespace {

// A company settings file as the old program and a text editor leave it.
const std::string kCompany =
    "; settings of the company\r\n"
    "[Setup]\r\n"
    "Izvor=c:\\\r\n"
    "  Racn = 0  \r\n"
    "IDpopa=1\r\n"
    "c_ID=1,Maribor,100;2,Celje\r\n"
    "\r\n"
    "[Setup1]\r\n"
    "RR_VPR=  \r\n"
    "quoted=\" a b \"\r\n"
    "Naziv=Podjetje \x8A"
    "kofja Loka\r\n"  // Š in Windows-1250
    "\r\n";

// An expected value of nullopt means the key must not be found.
struct ReadCase {
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

TEST(IniDocument, ReadsWithWindowsProfileRules) {
    const IniDocument doc(kCompany);
    const std::vector<ReadCase> cases = {
        {"Setup", "Izvor", "c:\\"},
        {"SETUP", "RACN", "0"},  // case-blind section and key, blanks trimmed
        {"setup", "idPOPA", "1"},
        {" Setup ", " racn ", "0"},  // names are trimmed too
        {"Setup", "c_id", "1,Maribor,100;2,Celje"},
        {"Setup1", "RR_VPR", ""},       // blanks-only value reads empty
        {"Setup1", "quoted", " a b "},  // a quoted value loses its quotes, keeps its blanks
        {"Setup1", "naziv", "Podjetje Škofja Loka"},
        {"Setup", "RR_VPR", std::nullopt},  // another section's key
        {"Setup2", "Izvor", std::nullopt},
        {"Setup", "; settings of the company", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        // Names the section and key of a failing case in the report.
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_EQ(doc.value(c.section, c.key), c.expected);
    }
}

TEST(IniDocument, SectionAndKeyNamesCompareCaseBlindWithAccents) {
    const IniDocument doc(
        "[\x8Aifre]\n\xE8"
        "as=1\n");  // Š and č in Windows-1250
    EXPECT_EQ(doc.value("šIFRE", "ČAS"), "1");
}

TEST(IniDocument, FirstOfDuplicateSectionsAndKeysWins) {
    // The second [A] repeats section a, so its keys are never read. j is not found, though k=3
    // sits beside it.
    const IniDocument doc("[a]\nk=1\nK=2\n[A]\nk=3\nj=4\n");
    EXPECT_EQ(doc.value("a", "k"), "1");
    EXPECT_EQ(doc.value("a", "j"), std::nullopt);
    // Listings show the first spelling of each name only.
    EXPECT_EQ(doc.sectionNames(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(doc.keyNames("A"), (std::vector<std::string>{"k"}));
}

TEST(IniDocument, LinesThatAreNotKeysAreNeverRead) {
    const IniDocument doc(
        "before=1\n"  // no section yet
        "[s]\n"
        ";k=2\n"       // comment
        "=3\n"         // no key name
        "[broken=4\n"  // no closing bracket: neither section nor key
        "plain text\n"
        "k=5=6\n");  // the value runs from the first '='
    // The comment, the empty key name, the unclosed bracket and the plain text are all skipped.
    EXPECT_EQ(doc.value("s", "k"), "5=6");
    EXPECT_EQ(doc.keyNames("s"), (std::vector<std::string>{"k"}));
    EXPECT_EQ(doc.sectionNames(), (std::vector<std::string>{"s"}));
}

// These cases cover text with no final line end, bare CR line ends, a byte order mark and embedded
// NUL bytes.
TEST(IniDocument, UnchangedDocumentGivesItsBytesBack) {
    const std::vector<std::string> files = {
        kCompany,
        "",
        "no end",
        "[a]\rk=1\r",
        "\xEF\xBB\xBF[a]\nk=\xC4\x8D\n",
        std::string("\0[\0]", 4),
    };
    for (const std::string& bytes : files)
        EXPECT_EQ(IniDocument(bytes).bytes(), bytes);
}

TEST(IniDocument, WriteReplacesTheKeysLineAndKeepsEveryOtherByte) {
    IniDocument doc(kCompany);
    doc.set("SETUP", "racn", "1");
    std::string expected = kCompany;
    // The replaced line loses its blanks but keeps the key's own spelling "Racn" and its CR LF
    // end.
    expected.replace(expected.find("  Racn = 0  "), 12, "Racn=1");
    EXPECT_EQ(doc.bytes(), expected);
}

TEST(IniDocument, NewKeyGoesAfterTheLastKeyOfItsSection) {
    IniDocument doc(kCompany);
    doc.set("setup", "PSIF", "9999");
    std::string expected = kCompany;
    // The offset 2 lands just after the c_ID line's CR LF, before the blank line that precedes
    // [Setup1].
    expected.insert(expected.find("\r\n\r\n[Setup1]") + 2, "PSIF=9999\r\n");
    EXPECT_EQ(doc.bytes(), expected);
    EXPECT_EQ(doc.value("Setup", "psif"), "9999");
}

TEST(IniDocument, NewSectionGoesAtTheEnd) {
    struct Case {
        std::string before;
        std::string after;
    };
    // A new section is written with CR LF ends. A last line without an end gets CR LF first.
    const std::vector<Case> cases = {
        {"", "[Setup2]\r\nRR_VPR=AB\r\n"},
        {"[a]\nk=1", "[a]\nk=1\r\n[Setup2]\r\nRR_VPR=AB\r\n"},  // a last line gets its end
        {"[a]\nk=1\n\n", "[a]\nk=1\n\n[Setup2]\r\nRR_VPR=AB\r\n"},
        // A bare CR does not end a line: the new section would be glued to the value.
        {"[a]\nk=1\r", "[a]\nk=1\r\n[Setup2]\r\nRR_VPR=AB\r\n"},
    };
    for (const Case& c : cases) {
        IniDocument doc(c.before);
        doc.set("Setup2", "RR_VPR", "AB");
        EXPECT_EQ(doc.bytes(), c.after);
    }
}

TEST(IniDocument, ValuesAreStoredInWindows1250) {
    // An empty document takes its first section from set.
    IniDocument doc;
    doc.set("Setup", "Naziv", "Čevljarna Žiri");
    EXPECT_EQ(doc.bytes(),
              "[Setup]\r\nNaziv=\xC8"
              "evljarna \x8Eiri\r\n");
    EXPECT_EQ(doc.value("setup", "naziv"), "Čevljarna Žiri");
}

TEST(IniDocument, UnsafeNamesAndValuesAreRefused) {
    // Refused: an empty section or key name, "]" in a section name, "=", ";" or "[" in a key name,
    // and a line break in a value or section name.
    const std::vector<std::vector<std::string>> cases = {
        {"", "k", "v"},   {"a]b", "k", "v"}, {"s", "", "v"},         {"s", "a=b", "v"},
        {"s", ";k", "v"}, {"s", "[k", "v"},  {"s", "k", "v\r\nx=1"}, {"s\n", "k", "v"},
    };
    for (const auto& c : cases) {
        IniDocument doc("[s]\nk=1\n");
        EXPECT_THROW(doc.set(c[0], c[1], c[2]), std::invalid_argument) << c[0] << "/" << c[1];
        // A refused set leaves every byte as it was.
        EXPECT_EQ(doc.bytes(), "[s]\nk=1\n");
    }
}

TEST(IniDocument, RemovesKeysAndSections) {
    IniDocument doc("[a]\nk=1\nj=2\n[b]\nx=1\n");
    EXPECT_TRUE(doc.removeKey("A", "K"));
    // Removing the same key twice answers false the second time.
    EXPECT_FALSE(doc.removeKey("a", "k"));
    EXPECT_TRUE(doc.removeSection("a"));
    EXPECT_FALSE(doc.removeSection("c"));
    EXPECT_EQ(doc.bytes(), "[b]\nx=1\n");
}

TEST(IniDocument, JunkLoadsAndStaysWritable) {
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk.push_back(static_cast<char>((i * 7919) % 256));
    // A huge line is appended to 4096 generated bytes. The document still takes a write that reads
    // back after a reparse.
    junk += std::string(1 << 20, 'x');  // a huge line
    IniDocument doc(junk);
    doc.set("Setup", "RACN", "1");
    EXPECT_EQ(IniDocument(doc.bytes()).value("setup", "racn"), "1");
}

}  // namespace
}  // namespace kvo
