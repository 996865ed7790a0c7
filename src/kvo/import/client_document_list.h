#pragma once
// The list windows of the client's documents behind "Podatki stranke": the caption, the
// columns and every row of the client's issued invoices (`vrsta` 1) or received invoices
// (`vrsta` 2), read from the package's table in its number order.

#include "kvo/acquisition/source_tables.h"
#include "kvo/ui/ui.h"

namespace kvo {

// An empty list (no columns) for another `vrsta` or when the table is not open. Moves the
// table's cursor; the importer goes to its top before its loop.
ClientDocumentList clientDocumentList(SourceTables& source, int vrsta);

}  // namespace kvo
