#pragma once
// Field access by name for the core, which names fields as the books spell them
// ("racnpopa", "POPADAVS"). Reading a field the table lacks gives the empty value; writing one
// does nothing, as the suite's older tables lack some fields the import would fill.

#include <string>
#include <string_view>

#include "xbase/dbf/dbf_table.h"

namespace kvo::field {

inline bool has(const xbase::DbfTable& t, std::string_view name) {
    return t.fieldPos(name) != 0;
}
// The value without trailing blanks.
inline std::string text(const xbase::DbfTable& t, std::string_view name) {
    const int pos = t.fieldPos(name);
    return pos == 0 ? std::string() : t.getText(pos);
}
// The value filled with blanks to the field's width.
inline std::string padded(const xbase::DbfTable& t, std::string_view name) {
    const int pos = t.fieldPos(name);
    return pos == 0 ? std::string() : t.getPaddedText(pos);
}
inline double number(const xbase::DbfTable& t, std::string_view name) {
    const int pos = t.fieldPos(name);
    return pos == 0 ? 0.0 : t.getNumber(pos);
}
inline xbase::Date date(const xbase::DbfTable& t, std::string_view name) {
    const int pos = t.fieldPos(name);
    return pos == 0 ? xbase::Date() : t.getDate(pos);
}
inline void setText(xbase::DbfTable& t, std::string_view name, std::string_view value) {
    if (const int pos = t.fieldPos(name))
        t.setText(pos, value);
}
inline void setNumber(xbase::DbfTable& t, std::string_view name, double value) {
    if (const int pos = t.fieldPos(name))
        t.setNumber(pos, value);
}
inline void setDate(xbase::DbfTable& t, std::string_view name, xbase::Date value) {
    if (const int pos = t.fieldPos(name))
        t.setDate(pos, value);
}

}  // namespace kvo::field
