#pragma once
// The small shared routines that the rest of the program calls by name: company folder keys
// and lists, year and time texts, digit tests, the name collation key.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"

namespace kvo {

// The entry that always ends the company list (the word and four blanks, ten characters).
inline constexpr std::string_view kSkupnoEntry = "SKUPNO    ";

// Sort key of a company folder name: the two digits just before the first '.' (the business
// year) become 49 - NN (NN <= 49) or 149 - NN, so newer years of one company sort first.
// A name without two digits there is its own key.
std::string mapakljuc(std::string_view folder);

// Sorts folder names ascending by mapakljuc, comparing UTF-16 code units.
void sortmape(std::vector<std::string>& folders);

// Company folders of a data root, upper-cased and sorted, "SKUPNO    " last. Only folders whose
// extension is one of .P .G .O .Z .R .D ._P ._G ._O ._Z ._R ._D count; names starting with '.'
// and plain files are skipped. A missing root gives just "SKUPNO    ".
std::vector<std::string> seznamfirm(const std::filesystem::path& dataRoot);

// The year with at least four digits, characters 3 and 4: 2024 -> "24", 5 -> "05".
std::string leto2(int year);
int letodatuma(xbase::Date date);
// The time of day now as "hh:nn:ss".
std::string trenutnicas();
// The user's temporary folder as the system reports it.
std::filesystem::path tempdir();
// The environment variables the system takes the temporary folder from, in the order it reads
// them: TMPDIR on POSIX; TMP, then TEMP on Windows.
std::vector<std::string> tempdirVariables();
// Points tempdir() of this process, and of the programs it starts, at `folder` by setting every
// one of tempdirVariables().
void redirectTempdir(const std::filesystem::path& folder);
// The value of an environment variable as UTF-8, empty when it is not set.
std::string envvar(const char* name);

// The text without blanks (spaces) at either end, as fixed-width field values are compared.
std::string trimBlanks(std::string_view text);
// The text without trailing blanks.
std::string trimRight(std::string_view text);

bool jecifra(char c);
// True when every character is a digit; true for an empty text.
bool samecifre(std::string_view text);

// The case-blind Slovenian collation key of a UTF-8 name, as Windows-1250 bytes (same number of
// characters as the name).
std::string sortname(std::string_view utf8Name);
// The same key as the text to seek or scope an order on SORTNAME(field) with (the engine takes
// UTF-8 and stores the key in the table's code page).
std::string sortnameSeekText(std::string_view utf8Name);

}  // namespace kvo
