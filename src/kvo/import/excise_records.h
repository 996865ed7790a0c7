#pragma once
// The excise step of a stock transfer: the client's excise records of the document (the
// package's TRCA, tag TRCADOKU, under "S" + the client's number) copied into the company's TRCA
// under "S" + the company's number. A document whose excise records the company already holds
// (the suite's tag TRCAODOK) gets no second copy.
//
// Reads and writes through the context's tables; owns nothing. Leaves both TRCA tables without
// scope and the company's on its first record.

#include <string_view>

#include "kvo/import/import_context.h"

namespace kvo {

// Nothing when the package brings no excise table. `clientNumber` and `companyNumber` are
// document numbers of up to six characters.
void copyExciseRecords(ImportContext& ctx, std::string_view clientNumber,
                       std::string_view companyNumber);

}  // namespace kvo
