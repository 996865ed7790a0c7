#pragma once
// What an expression needs of the record it is evaluated against. A table implements it over
// its record buffer; index code implements it over a record it is about to write, so old and
// new keys come from the same evaluator.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/codepage/codepage.h"
#include "xbase/field.h"

namespace xbase {

// The fields of a table, fixed while an expression compiled against them lives.
class FieldLayout {
  public:
    virtual ~FieldLayout() = default;
    virtual const std::vector<FieldInfo>& fields() const = 0;
    // The table's own alias (file name without extension), upper case, for ALIAS->FIELD.
    virtual std::string alias() const = 0;
    // The code page of the stored bytes; functions that work on characters (SORTNAME) convert.
    virtual CodePage codePage() const = 0;
};

// One record's bytes as stored (the table's code page), plus what functions like DELETED() and
// RECNO() read. The view is only valid during one evaluation.
class RecordView {
  public:
    virtual ~RecordView() = default;
    // The whole record: deletion flag at 0, then the fields at their offsets.
    virtual std::string_view recordBytes() const = 0;
    // The memo text of memo field `fieldIndex` (position in FieldLayout::fields()), raw bytes.
    virtual std::string memoText(int fieldIndex) const = 0;
    virtual std::uint32_t recordNumber() const = 0;
    bool deleted() const {
        const auto bytes = recordBytes();
        return !bytes.empty() && bytes[0] == '*';
    }
};

}  // namespace xbase
