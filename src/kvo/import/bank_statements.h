#pragma once
// `dodajknzr`: the lines of the client's bank and cash statements (source KNZR) carried into
// the company's KNZR. The user chooses the accounts and statement dates; a client account is
// found among the company's accounts by its number (or added to them); an account and date the
// company already has lines for is left out; each new line gets the next statement number of
// its account and the account's running balance, which the account's opening record (statement
// number 0) totals; a line that pays a transferred invoice marks that invoice paid.
//
// Unlike the document importers it keeps no conversion records of its own: the statement dates
// in the books are what make a second import add nothing. The lines of one statement date are
// one document of the run's transactions, so a crash never leaves half a date behind.

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"

namespace kvo {

void dodajknzr(ImportContext& ctx, DocumentBatches& batches);

}  // namespace kvo
