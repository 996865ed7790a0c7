#pragma once
// `dodajptnl`: the client's travel orders (source PTNL) carried into the company's PTNL under
// their own numbers (shifted by the location's difference under PN_DIFERENCA), each with its
// partner and its employee (checkpers). Before the first transfer of travel orders into a
// company, every order already in its books is recorded as transferred, and employees must
// all have tax numbers until the first employee has been matched. Each order is one document
// of the run's transactions.

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"
#include "kvo/import/partners.h"

namespace kvo {

void dodajptnl(ImportContext& ctx, PartnerResolver& partners, DocumentBatches& batches);

}  // namespace kvo
