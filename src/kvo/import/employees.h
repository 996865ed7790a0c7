#pragma once
// Which of the company's employees (PERS) a client's employee is: the conversion table's
// earlier decision ("PERS" entries), else the employee with the same tax number, else a new
// employee made from the client's record. Travel orders name employees this way.
//
// Reads and writes through the context: the books' PERS (left on order 1), the client's PERSS
// (the caller positions it on the client's employee, or past its end when the code is not
// there), the conversion table. Writes belong to the document being imported; the caller has
// started it in the run's batches.

#include <optional>
#include <string>

#include "kvo/import/import_context.h"

namespace kvo {

class EmployeeResolver {
  public:
    explicit EmployeeResolver(ImportContext& ctx);

    // `checkpers`: the company's code of the client's employee `code` whose tax number is
    // `davs` (blank when unknown). Adds the employee or the conversion entry as needed.
    // Nothing when a new employee has no free code (the error list says so).
    std::optional<std::string> checkpers(const std::string& code, const std::string& davs);

    // `dodajpers`: a new employee from the current PERSS record, under the next code after the
    // highest employee code up to "9998" ("0000" for the first). Counted and logged. Nothing,
    // with a line in the error list, when every code up to "9998" is taken: "9999" is the
    // company's own record.
    std::optional<std::string> dodajpers();

  private:
    std::string nextCode();

    ImportContext& ctx_;
    xbase::IndexedTable& pers_;
    xbase::DbfTable& perss_;
};

}  // namespace kvo
