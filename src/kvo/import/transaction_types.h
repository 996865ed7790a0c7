#pragma once
// The client's transaction types that its issued and received invoices use, each with the
// service type proposed for it (`vprok2`), and the storing of the user's answer as the
// conversion table's VPRO entries.

#include <string>
#include <vector>

#include "kvo/import/import_context.h"
#include "kvo/ui/ui.h"

namespace kvo {

struct TransactionTypeCheck {
    std::vector<TransactionTypeRow> rows;  // the dialog's rows, in the client's type order
    bool unresolved = false;               // a used type has no conversion yet
};

// One of the service's transaction types, as the choice window `TfIzbiraVP` lists it.
struct ServiceTransactionType {
    std::string vstrctrl;
    std::string vstropis;
    std::string vstrfpro, vstrmpro, vstrfppr, vstrmppr;
};

// The service's transaction types of firm kind `firmKind` (the company's PERSFOZN) in VSTR's
// order 1, of every organisation variant where the table has them; document types are left
// out. Empty when VSTR is not open. Moves VSTR's cursor and leaves it on order 1 unscoped.
std::vector<ServiceTransactionType> serviceTransactionTypes(DataModule& data,
                                                            const std::string& firmKind);
// The same over a VSTR table opened on its own (the suite's index file, order 1).
std::vector<ServiceTransactionType> serviceTransactionTypes(xbase::IndexedTable& vstr,
                                                            const std::string& firmKind);

// `checkprometi`: the client's types of its firm kind (and organisation variant) that the
// package's invoices use or that already have a conversion, with the service's proposal. A
// package without vstr.dbf gives no rows.
TransactionTypeCheck checkprometi(ImportContext& ctx, bool firstTransfer);

// The button "Vrste prometov..." during a run: the rows filled afresh (every variant of the
// client's types, those the package's invoices use), the window shown, "Zapiši" stored and the
// caches loaded again. The client's invoice tables keep their place, so the run may serve the
// button between two documents of a kind.
void showTransactionTypes(ImportContext& ctx);

// "Zapiši": every VPRO entry replaced by the rows' pairs in one transaction, the cache reloaded.
// The conversion table must be open.
void storeTransactionTypes(DataModule& data, const std::vector<TransactionTypeRow>& rows);

}  // namespace kvo
