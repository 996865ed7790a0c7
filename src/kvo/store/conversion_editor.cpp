/*
 * Wraps the data module's conversion table for hand edits, one kind at a time. The constructor
 * opens the table when it is closed and scopes it to the first tab's kind. showKind scopes on
 * order 1, so rows() walks one kind in source-key order. add, save and setDestination write
 * through that scoped table. The destructor lifts the scope, then either reloads the caches or
 * closes the table it opened.
 */
#include "kvo/store/conversion_editor.h"

#include <algorithm>

#include "kvo/app/routines.h"
#include "kvo/store/seektag.h"

namespace kvo {

ConversionEditor::ConversionEditor(DataModule& data) : data_(data), konv_(data.conversion()) {
    if (!konv_.isOpen()) {
        konv_.open(data.companyDir(), data.indexKind());
        openedHere_ = true;
    }
    showKind(kConversionTabs.front().kind);
}

ConversionEditor::~ConversionEditor() {
    // When the table was closed meanwhile there is nothing to reset or reload.
    if (!konv_.isOpen())
        return;
    try {
        table().clearScope();
        table().goTop();
        // Caches are reloaded only when the table was open before the editor; a table opened here
        // is closed without touching them.
        if (!openedHere_)
            data_.reloadCaches();
    } catch (...) {
        // Nothing to keep: the table is being left as it is.
    }
    if (openedHere_)
        konv_.close();
}

xbase::DbfTable& ConversionEditor::table() {
    return konv_.table().table();
}

void ConversionEditor::showKind(std::string_view kind) {
    kind_ = std::string(kind);
    // Order 1 is the KVOCTRL+KVOSOUR tag, so a scope from kind to kind covers exactly that kind's
    // pairs in source order.
    konv_.table().setOrder(std::size_t{1});
    table().setScope(kind_, kind_);
    table().goTop();
}

std::vector<ConversionRow> ConversionEditor::rows() {
    xbase::DbfTable& t = table();
    const int source = t.fieldPos("KVOSOUR");
    const int dest = t.fieldPos("KVODEST");
    const int date = t.fieldPos("KVODATU");
    std::vector<ConversionRow> out;
    for (t.goTop(); !t.eof(); t.next())
        out.push_back({t.recno(), t.getText(source), t.getText(dest), t.getDate(date)});
    return out;
}

void ConversionEditor::write(std::uint32_t recno, std::string_view source, std::string_view dest) {
    xbase::DbfTable& t = table();
    // Record number 0 means a new pair is appended.
    if (recno != 0) {
        t.go(recno);
        t.edit();
    } else {
        t.append();
    }
    // KVODATU and KVOSYSD both get today's date, and KVOSYST the time from trenutnicas.
    const xbase::Date today = xbase::Date::today();
    t.setText(t.fieldPos("KVOCTRL"), kind_);
    t.setText(t.fieldPos("KVOSOUR"), source);
    t.setText(t.fieldPos("KVODEST"), dest);
    t.setDate(t.fieldPos("KVODATU"), today);
    t.setDate(t.fieldPos("KVOSYSD"), today);
    t.setText(t.fieldPos("KVOSYST"), trenutnicas());
    t.commit();
}

std::uint32_t ConversionEditor::add(std::string_view source, std::string_view dest) {
    write(0, source, dest);
    return table().recno();
}

void ConversionEditor::save(std::uint32_t recno, std::string_view source, std::string_view dest) {
    write(recno, source, dest);
}

void ConversionEditor::setDestination(std::uint32_t recno, std::string_view dest) {
    xbase::DbfTable& t = table();
    t.go(recno);
    t.edit();
    t.setText(t.fieldPos("KVODEST"), dest);
    t.commit();
}

std::uint32_t ConversionEditor::remove(std::uint32_t recno) {
    // The list is taken before deleting so the neighbours are known. With rows 5, 8 and 12,
    // removing 8 returns 12 and removing 12 returns 8. A record not in the shown kind is still
    // deleted, and 0 is returned.
    const std::vector<ConversionRow> before = rows();
    const auto at = std::find_if(before.begin(), before.end(),
                                 [recno](const ConversionRow& r) { return r.recno == recno; });
    xbase::DbfTable& t = table();
    t.go(recno);
    t.deleteRecord();
    t.commit();
    if (at == before.end())
        return 0;
    if (std::next(at) != before.end())
        return std::next(at)->recno;
    return at == before.begin() ? 0 : std::prev(at)->recno;
}

std::string partnerInfoLine(xbase::IndexedTable* partners, std::string_view code) {
    if (partners == nullptr)
        return {};
    xbase::DbfTable& t = partners->table();
    const auto width = static_cast<std::size_t>(t.fieldWidth(t.fieldPos("POPACTRL")));
    // The whole code field is sought, so "01" does not describe partner "0101".
    const std::string typed = trimRight(code);
    if (typed.empty() || typed.size() > width)
        return {};
    // The code is padded with blanks to the full POPACTRL width, so only an exact code matches.
    // Empty or overlong input returns early without seeking.
    if (!seektag(*partners, "popactrl", typed + std::string(width - typed.size(), ' ')))
        return {};
    const auto text = [&t](const char* field) { return trimBlanks(t.getText(t.fieldPos(field))); };
    // The tax and registration numbers form the first part, and "\r" separates it from the names
    // and address.
    std::string line = "DS: " + t.getText(t.fieldPos("POPADAVP")) +
                       t.getText(t.fieldPos("POPADAVS")) + ", " +
                       "MS: " + t.getText(t.fieldPos("POPAMAT1")) + ", " + "\r";
    // POPANAZ1 with POPANAZ2 is used when POPANAZ1 has text; otherwise POPANAZI.
    if (!text("POPANAZ1").empty())
        line += text("POPANAZ1") + " " + text("POPANAZ2");
    else
        line += text("POPANAZI");
    line += ", " + text("POPAULCA") + ", " + text("POPAKRAJ");
    return line;
}

}  // namespace kvo
