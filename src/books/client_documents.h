#pragma once
// The client's documents in the package: invoices, received invoices and their texts, travel
// orders, statement lines, pro-forma invoices, delivery notes, stock transfers and excise
// records. Part of clientRows().

#include <string>
#include <vector>

#include "books/records.h"

namespace kvo::books {

// The rows of the document table `code` (upper case), empty for any other code.
std::vector<Row> clientDocumentRows(const std::string& code);

}  // namespace kvo::books
