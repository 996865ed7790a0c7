#pragma once
// The texts of received invoices: the client's text record of an invoice (PTXT under
// "STRA" + its number) goes into the books' PTXT under the invoice's new number, once: only the
// first text record under a key is carried, and a key the books already hold is left alone. A
// text that begins with a received-invoice number the conversion table knows gets the number
// the books gave that invoice.
//
// Lives for one run of the received invoices; the tables and the batches belong to the context
// and the run.

#include <string>
#include <utility>
#include <vector>

#include "kvo/import/document_batches.h"
#include "kvo/import/import_context.h"

namespace kvo {

class ReceivedTexts {
  public:
    // `shift`: the location's difference when it applies to received-invoice numbers, else 0.
    ReceivedTexts(ImportContext& ctx, DocumentBatches& batches, long long shift);

    // Whether the client's package has a text of the invoice `sourceNumber`.
    bool hasText(const std::string& sourceNumber);
    // Remembers an invoice added under `number` whose texts are to follow.
    void remember(const std::string& sourceNumber, const std::string& number);
    // Carries the texts of every invoice remembered, in the order they were added.
    void carry();

  private:
    void carryOne(const std::string& number);
    std::string invoiceNumber(const std::string& clientNumber);

    ImportContext& ctx_;
    DocumentBatches& batches_;
    long long shift_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace kvo
