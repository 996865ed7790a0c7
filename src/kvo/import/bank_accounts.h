#pragma once
// The bank accounts a statement import works with: which of the company's account marks each
// of the client's accounts is (`get_ozna`, adding accounts the company does not know yet to
// its texts), and the account list the user chooses from.
//
// Marks: "Z" the main account (the client's texts may also say "0"), "1" to "9" further
// accounts, "B" the cash desk. The company's main account is PERSRAC1 of PERS "9999"; a further
// account n is the PTXT record "PERS" "999" "ZIR"+n, the number in PTXTTEXT characters 1-23.
// The client's accounts are its PTXTS records of kind "PERS": the mark is the fourth character
// of PTXTCTRL, PTXTTEXT holds the number (1-45) and the bank (46-69), PTXTTEX1 the prefix
// (67-70).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"

namespace kvo {

// The digits of `text`, a blank after every fourth: "12-345678" -> "1234 5678 ".
std::string groupDigits(std::string_view text);

// `get_ozna`: the company's mark of the client account `number` (trimmed). A number the company
// does not know takes the first free slot 1-9, written to the company's PTXT with PTXTTEXT and
// PTXTTEX1 of `clientRecord` (the client's text record being read); with all nine taken it
// answers "Z". The new record is one document of `batches`.
std::string get_ozna(ImportContext& ctx, DocumentBatches& batches, const std::string& number,
                     const xbase::DbfTable& clientRecord);

// The client's accounts of one import: the company's mark of each client mark, and the rows
// of the selection (`ziro`): one per client account, then the cash desk.
class BankAccounts {
  public:
    // Reads the client's accounts (none when the package has no texts) and maps each through
    // get_ozna. A record whose mark is neither "Z", "B" nor a digit is passed over with a line in
    // the error list; one with a blank mark silently.
    static BankAccounts read(ImportContext& ctx, DocumentBatches& batches);

    std::vector<StatementAccount>& rows() { return rows_; }
    // Every row chosen again (the selection was cancelled).
    void chooseAll();
    // The company's mark for the lines of client mark `clientMark`, when that account is in
    // the list and chosen.
    std::optional<std::string> chosenMark(std::string_view clientMark) const;

  private:
    std::array<std::string, 10> slots_;  // company mark per client slot ("Z"/"0" is slot 0)
    std::vector<StatementAccount> rows_;
};

}  // namespace kvo
