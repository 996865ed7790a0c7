/*
 * Builds the three in-memory conversion tables and their indexes, then answers the
 * client-to-service lookups from them. Each lookup trims trailing blanks from the key and takes
 * the first row that matches through its index. It falls back to the given value, or to true for
 * the transfer switch, when the key is blank or unknown.
 */
#include "kvo/store/conversion_caches.h"

namespace kvo {

namespace {

using xbase::Column;
using xbase::ColumnType;

bool blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// The first row of `table` whose indexed text column equals `value`. Codes are fixed-width
// fields, so trailing blanks never make a difference; cache rows hold them trimmed.
std::optional<xbase::MemTable::RowId> findText(const xbase::MemTable& table,
                                               xbase::MemTable::IndexId index,
                                               std::string_view value) {
    // An all-blank value would make end + 1 wrap to 0 and give an empty key, but every caller
    // returns early on blank input.
    const auto end = value.find_last_not_of(' ');
    return table.find(index, {xbase::Cell(std::string(value.substr(0, end + 1)))});
}

}  // namespace

ConversionCaches::ConversionCaches()
    : vprokonv("vprokonv",
               {Column{"vproiz", ColumnType::Text, 2}, Column{"vprov", ColumnType::Text, 2}}),
      vprokonv_z("vprokonv_z",
                 {Column{"id", ColumnType::Text, 1}, Column{"zr", ColumnType::Text, 1},
                  Column{"vproiz", ColumnType::Text, 2}, Column{"vprov", ColumnType::Text, 2}}),
      vdokkonv("vdokkonv",
               {Column{"vdokiz", ColumnType::Text, 2}, Column{"vdokv", ColumnType::Text, 2},
                Column{"prenos", ColumnType::Logical}}) {
    // Index columns are positions: vprokonv_z is ordered on (zr, vproiz) and on (id, zr, vproiz).
    vproByIz = vprokonv.addIndex({0});
    vprzByZrIz = vprokonv_z.addIndex({1, 2});
    vprzByIdZrIz = vprokonv_z.addIndex({0, 1, 2});
    vdokByIz = vdokkonv.addIndex({0});
}

void ConversionCaches::clear() {
    vprokonv.clear();
    vprokonv_z.clear();
    vdokkonv.clear();
}

std::string cnvvp(const ConversionCaches& caches, std::string_view vp) {
    std::string result(vp);
    if (blank(vp))
        return result;
    if (const auto row = findText(caches.vprokonv, caches.vproByIz, vp)) {
        const std::string& mapped = caches.vprokonv.text(*row, 1);
        // A stored empty mapping keeps the client's value here, while storedTransactionType
        // returns that empty text.
        if (!mapped.empty())
            result = mapped;
    }
    return result;
}

std::optional<std::string> storedTransactionType(const ConversionCaches& caches,
                                                 std::string_view vp) {
    if (blank(vp))
        return std::nullopt;
    if (const auto row = findText(caches.vprokonv, caches.vproByIz, vp))
        return caches.vprokonv.text(*row, 1);
    return std::nullopt;
}

std::string cnvvd(const ConversionCaches& caches, std::string_view vd) {
    std::string result(vd);
    if (blank(vd))
        return result;
    if (const auto row = findText(caches.vdokkonv, caches.vdokByIz, vd)) {
        const std::string& mapped = caches.vdokkonv.text(*row, 1);
        if (!mapped.empty())
            result = mapped;
    }
    return result;
}

bool jeprenosvd(const ConversionCaches& caches, std::string_view vd) {
    if (blank(vd))
        return true;
    if (const auto row = findText(caches.vdokkonv, caches.vdokByIz, vd)) {
        // The prenos column decides; loadCaches sets it false only for rows whose KVOPOM1 is "*".
        return caches.vdokkonv.logical(*row, 2);
    }
    return true;
}

}  // namespace kvo
