#pragma once
// The texts of received invoices: the client's text record of an invoice (PTXT under
// "STRA" + its number) goes into the books' PTXT under the invoice's new number, once: only the
// first text record under a key is carried, and a key the books already hold is left alone. A
// text that begins with a received-invoice number gets the number the books gave that invoice.
//
// A text is written with its invoice (inside its document), so it is never missing from an
// invoice that counts as transferred. A text that names an invoice coming later in the
// package is written with the number that invoice has then (the client's, when it has no
// conversion entry yet) and held (only such texts, keyed by the invoice they name) until that
// invoice's conversion entry is written; it then gets the invoice's number in that invoice's
// group. A text still held at the end keeps what it was written with. What one import held is
// found again by the next: before its first invoice, holdFromEarlierImports() looks at the
// package's texts whose invoices the books hold and takes those still naming, with the
// client's number, an invoice of the package without a conversion entry. So a run stopped
// between the two invoices, or a selection that ends between them, leaves the text to the
// import that adds the invoice it names.
//
// Lives for one run of the received invoices; the tables belong to the context. The package's
// invoice table must stand free while holdFromEarlierImports() runs (it seeks in it).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kvo/import/import_context.h"

namespace kvo {

class ReceivedTexts {
  public:
    // `shift`: the location's difference when it applies to received-invoice numbers, else 0.
    ReceivedTexts(ImportContext& ctx, long long shift);

    // Before the first invoice: holds the texts earlier imports left naming an invoice that
    // had not come yet.
    void holdFromEarlierImports();
    // Carries the client's text of the invoice `sourceNumber`, added under `number`, unless
    // the package has none or the books hold a text under `number` already.
    void carry(const std::string& sourceNumber, const std::string& number);
    // The invoice of conversion key `key` is `number` in the books: the texts held for it name
    // that number from now on. Call in the group that writes the invoice's conversion entry.
    void converted(const std::string& key, const std::string& number);

  private:
    // A text naming an invoice still to come.
    struct Held {
        std::string number;   // of the invoice the text belongs to, in the books
        std::string written;  // the first six characters of the text as written
    };

    bool hasText(const std::string& sourceNumber);
    void carryOne(const std::string& sourceNumber, const std::string& number);
    void holdIfWaiting(const std::string& invoice, const xbase::DbfTable& text);
    std::string conversionKey(const std::string& clientNumber) const;
    std::optional<std::string> bookNumber(const std::string& clientNumber);

    ImportContext& ctx_;
    long long shift_;
    std::map<std::string, std::vector<Held>> held_;  // by the key of the invoice they name
};

}  // namespace kvo
