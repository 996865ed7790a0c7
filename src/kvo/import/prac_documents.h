#pragma once
// The client's documents that share the company's PRAC (headers) and PRAP (items), told apart by
// a one-letter kind: `dodajpred` pro-forma invoices ("P"), `dodajdoba` delivery notes ("D") and
// `dodajtros` stock transfers ("S", with their excise records). One procedure for the three;
// documents keep the client's number, shifted by the source location's difference where the
// kind's difference setting is on. Each document is one member of the run's transactions.

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"
#include "kvo/import/partners.h"
#include "kvo/import/vat_materials.h"

namespace kvo {

void dodajpred(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches);
void dodajdoba(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches);
void dodajtros(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches);

}  // namespace kvo
