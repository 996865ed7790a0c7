/*
 * Keeps the search window's cursor on POPA in step with the typed text. textChanged chooses a
 * partner only for a full-width text that passes samecifre and seektag; any other text goes to
 * moveTo. rows() scans the table in name order and puts the cursor back afterwards.
 */
#include "kvo/register/partner_finder.h"

#include "kvo/app/routines.h"
#include "kvo/store/seektag.h"

namespace kvo {

namespace {

constexpr std::size_t kCodeOrder = 1;
constexpr std::size_t kNameOrder = 2;

}  // namespace

PartnerFinder::PartnerFinder(xbase::IndexedTable& popa)
    : popa_(popa),
      codeWidth_(
          static_cast<std::size_t>(popa.table().fieldWidth(popa.table().fieldPos("POPACTRL")))) {}

std::vector<PartnerListRow> PartnerFinder::rows() {
    xbase::DbfTable& t = popa_.table();
    // A cursor at the end of the list is put back by going past the last record, since its recno
    // alone would not restore eof.
    const std::uint32_t was = t.recno();
    const bool wasEof = t.eof();
    popa_.setOrder(kNameOrder);
    const auto text = [&t](const char* field) { return t.getText(t.fieldPos(field)); };
    std::vector<PartnerListRow> out;
    for (t.goTop(); !t.eof(); t.next()) {
        out.push_back({t.recno(), text("POPACTRL"), text("POPAKRNZ"), text("POPADAVP"),
                       text("POPADAVS"), text("POPANAZI"), text("POPANAZ1"), text("POPANAZ2"),
                       text("POPAULCA"), text("POPAKRAJ")});
    }
    // Listing must not move the window's current partner.
    if (wasEof)
        t.goBottom(), t.skip(1);
    else
        t.go(was);
    return out;
}

std::optional<std::string> PartnerFinder::textChanged(std::string_view text) {
    if (text.size() == codeWidth_ && samecifre(text) && seektag(popa_, "POPACTRL", text))
        return currentCode();
    moveTo(text);
    return std::nullopt;
}

void PartnerFinder::moveTo(std::string_view text) {
    xbase::DbfTable& t = popa_.table();
    // A short digit text is sought softly by code, so "12" lands on the first code at or after
    // "12"; any other text is sought by its sort name.
    if (text.size() <= codeWidth_ && samecifre(text)) {
        popa_.setOrder(kCodeOrder);
        t.seek(text, true);
    } else {
        popa_.setOrder(kNameOrder);
        t.seek(sortnameSeekText(text), true);
    }
    // The table goes back to name order but stays on the record found, so the list keeps its
    // order.
    popa_.setOrder(kNameOrder);
}

std::uint32_t PartnerFinder::current() const {
    const xbase::DbfTable& t = popa_.table();
    return t.eof() ? 0 : t.recno();
}

std::string PartnerFinder::currentCode() const {
    const xbase::DbfTable& t = popa_.table();
    return t.eof() ? std::string() : t.getText(t.fieldPos("POPACTRL"));
}

}  // namespace kvo
