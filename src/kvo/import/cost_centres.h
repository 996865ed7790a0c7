#pragma once
// `dodajorge`: every cost centre of the client (source ORGE) that the company's ORGE lacks is
// added with the client's fields, under the same code. Codes the company has stay as they are.
// Nothing happens unless the company folder itself holds orge.dbf (a cost-centre list in the
// data root is shared by every company and is not written) and the package brings ORGE. Each
// cost centre added is one member of the run's transactions.

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"

namespace kvo {

void dodajorge(ImportContext& ctx, DocumentBatches& batches);

}  // namespace kvo
