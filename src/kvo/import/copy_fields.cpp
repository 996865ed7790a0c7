/*
 * Copies the fields of a source record into the destination's record being edited, following a
 * plan for each pair of tables that is built on first use and kept in plans_. copy() asks
 * planFor() for the plan, then moves each field either as its stored bytes or through the getter
 * and setter of the source field's type.
 */
#include "kvo/import/copy_fields.h"

namespace kvo {

const std::vector<FieldCopier::Pair>& FieldCopier::planFor(const xbase::DbfTable& source,
                                                           const xbase::DbfTable& dest) {
    // The key is the two tables' addresses, so a plan holds only while both objects live; clear()
    // is needed once either is opened again.
    const auto key = std::make_pair(&source, &dest);
    auto it = plans_.find(key);
    if (it != plans_.end())
        return it->second;
    std::vector<Pair> plan;
    const bool samePage = source.codePage() == dest.codePage();
    for (int from = 1; from <= source.fieldCount(); ++from) {
        // A position of 0 means the destination has no field of that name, and such a field stays
        // out of the plan.
        const int to = dest.fieldPos(source.fieldName(from));
        if (to == 0)
            continue;
        const char type = source.fieldType(from);
        if (std::string_view("CMDILNF").find(type) == std::string_view::npos)
            continue;
        // Dates are never copied raw, so every date passes the empty-date check in copy().
        const bool raw = samePage && type != 'M' && type != 'D' && dest.fieldType(to) == type &&
                         dest.fieldWidth(to) == source.fieldWidth(from) &&
                         dest.fieldDecimals(to) == source.fieldDecimals(from);
        plan.push_back({from, to, type, raw});
    }
    return plans_.emplace(key, std::move(plan)).first->second;
}

void FieldCopier::copy(const xbase::DbfTable& source, xbase::DbfTable& dest) {
    for (const Pair& p : planFor(source, dest)) {
        if (p.raw) {
            dest.setRaw(p.to, source.getRaw(p.from));
            continue;
        }
        switch (p.type) {
            case 'C':
            case 'M':
                dest.setText(p.to, source.getText(p.from));
                break;
            case 'D': {
                // What the suite reads as an empty date may be stored as a day before its
                // calendar starts; the copy keeps it empty.
                static const xbase::Date kFirstDay = xbase::Date::fromYmd(1899, 12, 31);
                // A source date of 1899-12-30 or earlier is written as an empty date; 1899-12-31
                // and later pass unchanged.
                const xbase::Date date = source.getDate(p.from);
                dest.setDate(p.to, date < kFirstDay ? xbase::Date() : date);
                break;
            }
            case 'I':
                dest.setInteger(p.to, source.getInteger(p.from));
                break;
            case 'L':
                dest.setLogical(p.to, source.getLogical(p.from));
                break;
            // Only N and F reach here, since planFor() keeps no other types.
            default:
                dest.setNumber(p.to, source.getNumber(p.from));
                break;
        }
    }
}

}  // namespace kvo
