/*
 * Checks that file names compare equal regardless of letter case, including the caron and acute
 * letters of Central European names. It also checks that a path given in any case resolves to the
 * spelling stored in a folder tree. The resolver is given a NameLookup whose exists and list
 * callbacks read a fixed in-memory list of paths, so the disk is never touched.
 */
#include "xbase/io/case_blind.h"

#include <gtest/gtest.h>

namespace xbase {
namespace {

TEST(CaseBlindNames, LettersOfTheBooksCompareIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Each case holds two names and whether they must compare equal; a failure prints both names.
    for (const Case c : {
             Case{"racnindx.NSX", "racnindx.nsx", true},
             Case{"POPA.DBF", "popa.dbf", true},
             Case{"ČŠŽĆĐ.dbf", "čšžćđ.DBF", true},
             Case{"Ĺubica", "ĺubica", true},  // a run where the upper case letter is odd
             Case{"ŹŻ", "źż", true},
             Case{"popa.dbf", "popa.dbt", false},
             Case{"popa", "popa.dbf", false},
             Case{"Č", "Ć", false},
         }) {
        EXPECT_EQ(sameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(CaseBlindNames, ResolvesEveryComponent) {
    const std::vector<std::string> tree = {"Data", "Data/Firma1", "Data/Firma1/POPA.DBF"};
    NameLookup lookup;
    lookup.exists = [&](const std::filesystem::path& p) {
        return std::find(tree.begin(), tree.end(), p.generic_string()) != tree.end();
    };
    lookup.list = [&](const std::filesystem::path& dir) {
        std::vector<std::string> names;
        // The current folder "." gets an empty prefix and so lists the top-level entries. Any
        // other folder lists the entries that start with it plus a slash and have no further
        // slash, so "Data" yields only "Firma1".
        const std::string prefix = dir == "." ? "" : dir.generic_string() + "/";
        for (const auto& entry : tree) {
            if (entry.rfind(prefix, 0) == 0 && entry.find('/', prefix.size()) == std::string::npos)
                names.push_back(entry.substr(prefix.size()));
        }
        return names;
    };
    // The expected result has the stored spelling of every component, not only the last: data
    // becomes Data, FIRMA1 becomes Firma1 and popa.dbf becomes POPA.DBF.
    EXPECT_EQ(resolveCaseBlind("data/FIRMA1/popa.dbf", lookup),
              std::filesystem::path("Data/Firma1/POPA.DBF"));
    // No entry under Data matches firma2 in any case, so no path is returned.
    EXPECT_FALSE(resolveCaseBlind("data/firma2/popa.dbf", lookup).has_value());
}

}  // namespace
}  // namespace xbase
