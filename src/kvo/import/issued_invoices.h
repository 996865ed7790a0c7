#pragma once
// `dodajracn`: the client's issued invoices (source RACN with its lines RACP) carried into the
// service's RACN and RACP. Per invoice: selected, transferred before, its number in the service,
// its partner and superior partner, the header and lines with converted tariffs, materials and
// types, and the conversion record that remembers the transfer. Each invoice is one document of
// the run's transactions.

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"
#include "kvo/import/partners.h"
#include "kvo/import/vat_materials.h"

namespace kvo {

void dodajracn(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches);

}  // namespace kvo
