#pragma once
// The texts of received invoices: the client's text record of an invoice (PTXT under
// "STRA" + its number) goes into the books' PTXT under the invoice's new number, once: only the
// first text record under a key is carried, and a key the books already hold is left alone. A
// text that begins with a received-invoice number the conversion table knows gets the number
// the books gave that invoice.
//
// Lives for one run of the received invoices; the tables belong to the context. The text of an
// invoice is carried right after the invoice (inside its document), so it names numbers of
// invoices converted up to then.

#include <string>

#include "kvo/import/import_context.h"

namespace kvo {

class ReceivedTexts {
  public:
    // `shift`: the location's difference when it applies to received-invoice numbers, else 0.
    ReceivedTexts(ImportContext& ctx, long long shift);

    // Carries the client's text of the invoice `sourceNumber`, added under `number`, unless
    // the package has none or the books hold a text under `number` already.
    void carry(const std::string& sourceNumber, const std::string& number);

  private:
    bool hasText(const std::string& sourceNumber);
    void carryOne(const std::string& number);
    std::string invoiceNumber(const std::string& clientNumber);

    ImportContext& ctx_;
    long long shift_;
};

}  // namespace kvo
