#pragma once
// `copyfields`: after an importer appends a record, every field of the source record that the
// destination table has by name is copied, by the source field's type: C and M as text, D as a
// date (an empty date stays empty), I as an integer, L as a logical, N and F as a number; other
// types are skipped.
//
// The pairs of fields are worked out once per pair of tables and kept (the plan refers to the
// tables by address, so a plan belongs to one opening of each table).

#include <map>
#include <utility>
#include <vector>

#include "xbase/dbf/dbf_table.h"

namespace kvo {

class FieldCopier {
  public:
    // Copies the current record of `source` into the record being edited in `dest`.
    void copy(const xbase::DbfTable& source, xbase::DbfTable& dest);
    // Forgets every plan (tables were closed and opened again).
    void clear() { plans_.clear(); }

  private:
    struct Pair {
        int from;
        int to;
        char type;
        bool raw;  // same type, width and code page: the stored bytes are copied as they are
    };
    const std::vector<Pair>& planFor(const xbase::DbfTable& source, const xbase::DbfTable& dest);

    std::map<std::pair<const xbase::DbfTable*, const xbase::DbfTable*>, std::vector<Pair>> plans_;
};

}  // namespace kvo
