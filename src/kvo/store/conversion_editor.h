#pragma once
// Editing the conversion table by hand, one kind at a time: the pairs of a kind in source-key
// order, a pair added, changed or deleted, and the line that describes a partner code under
// the editor's fields. Every write goes through the table's own index, so lookups by kind and
// source key find the change at once.
//
// The editor works on the data module's conversion table; when that table is closed the
// editor opens it and closes it again when it goes. When it was open (a package is read), the
// conversion caches are loaded again as the editor goes, so type pairs changed by hand count
// for the run that follows. The data module must outlive the editor.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvo/store/data_module.h"
#include "xbase/date.h"

namespace kvo {

// One tab of the editor: its caption and the kind of entry it shows.
struct ConversionTab {
    std::string_view caption;
    std::string_view kind;
};

inline constexpr std::array<ConversionTab, 9> kConversionTabs{{
    {"Poslovni partnerji", "POPA"},
    {"Vrste prometov", "VPRO"},
    {"Računi", "RACN"},
    {"Stroški", "STRO"},
    {"Potni nalogi", "PTNL"},
    {"Predračuni", "PRED"},
    {"Dobavnice", "DOBA"},
    {"Personalni podatki", "PERS"},
    {"Materiali", "MATE"},
}};

// One pair as the editor shows it.
struct ConversionRow {
    std::uint32_t recno = 0;
    std::string source;  // KVOSOUR
    std::string dest;    // KVODEST
    xbase::Date date;    // KVODATU
};

class ConversionEditor {
  public:
    explicit ConversionEditor(DataModule& data);
    // Leaves the table unlimited and at the top, and closes it when this editor opened it (else
    // the caches are loaded again from it).
    ~ConversionEditor();
    ConversionEditor(const ConversionEditor&) = delete;
    ConversionEditor& operator=(const ConversionEditor&) = delete;

    // Limits the table to one kind (the first tab's at the start).
    void showKind(std::string_view kind);
    const std::string& kind() const { return kind_; }
    // The pairs of the kind shown, in source-key order.
    std::vector<ConversionRow> rows();

    // A new pair of the kind shown, dated today; its record number.
    std::uint32_t add(std::string_view source, std::string_view dest);
    // Rewrites a pair (it becomes the kind shown, dated today).
    void save(std::uint32_t recno, std::string_view source, std::string_view dest);
    // Only the destination of a pair, as the partner choice sets it.
    void setDestination(std::uint32_t recno, std::string_view dest);
    // Deletes a pair; the pair that takes its place in the list (the next, else the previous),
    // 0 when the kind has none left.
    std::uint32_t remove(std::uint32_t recno);

  private:
    void write(std::uint32_t recno, std::string_view source, std::string_view dest);
    xbase::DbfTable& table();

    DataModule& data_;
    ConversionTable& konv_;
    bool openedHere_ = false;
    std::string kind_;
};

// The description of a partner under the editor's fields: tax and registration numbers, then
// the names and the address. Empty when `partners` is null (the list is not open) or has no
// partner whose code is exactly `code`. The table's order and position are left as they were
// when nothing is found.
std::string partnerInfoLine(xbase::IndexedTable* partners, std::string_view code);

}  // namespace kvo
