// Field numbers by name: any case, names that are not there, and tables with many fields whose
// names collide in the lookup table.

#include "xbase/dbf/field_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xbase {
namespace {

TEST(FieldLookup, FindsEveryFieldInAnyCaseAndNothingElse) {
    std::vector<std::string> names = {"CTRL", "INDX", "NAZIV", "DAVSTEV", "A", "_NULLFLAGS"};
    for (int i = 0; i < 300; ++i)
        names.push_back("F" + std::to_string(i));
    FieldLookup lookup;
    lookup.assign(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(lookup.find(names[i]), static_cast<int>(i) + 1) << names[i];
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"ctrl", 1}, {"Naziv", 3}, {"_nullflags", 6}, {"f299", 306}, {"", 0},
        {"CTR", 0},  {"CTRLX", 0}, {"F300", 0},       {"NAZIV ", 0}, {"NAZIVNAZIVNAZIVX", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(lookup.find(c.name), c.number) << '"' << c.name << '"';
    EXPECT_EQ(FieldLookup{}.find("CTRL"), 0) << "a table without fields";
}

TEST(FieldLookup, OnlyLettersChangeCase) {
    // The bytes beside 'a' and 'z' and bytes past ASCII stay what they are.
    FieldLookup lookup;
    lookup.assign(std::vector<std::string>{"A`Z{", "\xE1X", "ABCDEFGHIJKLMNO"});
    EXPECT_EQ(lookup.find("a`z{"), 1);
    EXPECT_EQ(lookup.find("A@Z["), 0);
    EXPECT_EQ(lookup.find("\xE1x"), 2);
    EXPECT_EQ(lookup.find("\xC1X"), 0);
    EXPECT_EQ(lookup.find("abcdefghijklmno"), 3);
}

TEST(FieldLookup, ARepeatedNameKeepsItsFirstField) {
    FieldLookup lookup;
    lookup.assign(std::vector<std::string>{"KOLI", "CENA", "koli"});
    EXPECT_EQ(lookup.find("KOLI"), 1);
    EXPECT_EQ(lookup.find("CENA"), 2);
}

}  // namespace
}  // namespace xbase
