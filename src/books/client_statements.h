#pragma once
// The client's bank and cash statement lines (KNZR) in the package. Part of clientRows().

#include <vector>

#include "books/records.h"

namespace kvo::books {

std::vector<Row> clientStatementRows();

}  // namespace kvo::books
