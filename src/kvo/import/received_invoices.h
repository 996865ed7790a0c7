#pragma once
// `dodajstro`: the client's received invoices (costs, source STRO) carried into the books' STRO,
// then their texts (PTXT). Per invoice: the selection's dates and numbers, the ignored partners
// and document types, transferred before, already in the books, its partner, its number (the
// client's, shifted by a location's difference, or the service's own numbering with `K_STRO`),
// the fields the books need and the conversion record that remembers the transfer. Each
// invoice is one document of the run's transactions.

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"
#include "kvo/import/partners.h"
#include "kvo/import/vat_materials.h"

namespace kvo {

void dodajstro(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches);

}  // namespace kvo
