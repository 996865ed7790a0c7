#pragma once
// Document numbers "LLnnnn": two year digits and a four-character serial, compared as text.
// Beyond 9999 an issued-invoice serial goes on as a letter and three digits (A000 ... A999, B000).

#include <stdexcept>
#include <string>
#include <string_view>

namespace kvo {

// The number shifted by a source location's difference: as an integer plus the difference,
// zero-padded to six characters. A number that is not an integer is returned unchanged.
std::string shiftNumber(std::string_view number, long long difference);

// A document number that has no successor: not six characters, or a blank or letter where
// the serial needs digits. The message names the number.
struct NumberError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The next free number after `number` within its year: 240015 -> 240016, 249999 -> 24A000,
// 24A123 -> 24A124, 24A999 -> 24B000. The year digits never change. Throws NumberError for a
// number that is not of that form ("24 015", "2401A5", "24A1 2"), so that a search for a free
// number can never go round on the same one.
std::string successorNumber(std::string_view number);

// The form used in document labels: serial without leading zeros (at least one character),
// padded on the left to four, "/", the year digits: 240012 -> "  12/24".
std::string displayNumber(std::string_view number);

// The default label of an imported issued invoice: "RA " + the display form.
std::string invoiceLabel(std::string_view number);

}  // namespace kvo
