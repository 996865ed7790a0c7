#pragma once
// The client's transaction types that its issued and received invoices use, each with the
// service type proposed for it (`vprok2`), and the storing of the user's answer as the
// conversion table's VPRO entries.

#include <vector>

#include "kvo/import/import_context.h"
#include "kvo/ui/ui.h"

namespace kvo {

struct TransactionTypeCheck {
    std::vector<TransactionTypeRow> rows;  // the dialog's rows, in the client's type order
    bool unresolved = false;               // a used type has no conversion yet
};

// `checkprometi`: the client's types of its firm kind (and organisation variant) that the
// package's invoices use or that already have a conversion, with the service's proposal. A
// package without vstr.dbf gives no rows.
TransactionTypeCheck checkprometi(ImportContext& ctx, bool firstTransfer);

// The button "Vrste prometov..." during a run: the rows filled afresh (every variant of the
// client's types, those the package's invoices use), the window shown, "Zapiši" stored.
void showTransactionTypes(ImportContext& ctx);

// "Zapiši": every VPRO entry replaced by the rows' pairs, the cache reloaded.
void storeTransactionTypes(ImportContext& ctx, const std::vector<TransactionTypeRow>& rows);

}  // namespace kvo
