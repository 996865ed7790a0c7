#include "kvo/import/received_texts.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"
#include "kvo/store/numbering.h"

namespace kvo {

namespace {

// The first `count` characters of a UTF-8 text and the rest: the fields' positions count
// characters, and a text may hold letters of more than one byte.
std::pair<std::string, std::string> splitChars(const std::string& text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return {text.substr(0, at), text.substr(at)};
}

std::string firstSix(const std::string& text) {
    return splitChars(text, 6).first;
}

// Whether the start of a text can be an invoice number at all.
bool numberLike(const std::string& clientNumber) {
    return trimBlanks(clientNumber).size() == 6;
}

}  // namespace

ReceivedTexts::ReceivedTexts(ImportContext& ctx, long long shift) : ctx_(ctx), shift_(shift) {}

// The conversion key of a client's invoice number, shifted like the invoices' own keys.
std::string ReceivedTexts::conversionKey(const std::string& clientNumber) const {
    const std::string trimmed = trimBlanks(clientNumber);
    return shift_ != 0 ? shiftNumber(trimmed, shift_) : trimmed;
}

// The number the books gave the client's received invoice `clientNumber`; nothing when it is
// no number or has no conversion entry.
std::optional<std::string> ReceivedTexts::bookNumber(const std::string& clientNumber) {
    if (!numberLike(clientNumber))
        return std::nullopt;
    const std::optional<std::string> dest =
        ctx_.data.conversion().find("STRO", conversionKey(clientNumber));
    if (!dest)
        return std::nullopt;
    return firstSix(*dest);
}

bool ReceivedTexts::hasText(const std::string& sourceNumber) {
    if (!ctx_.source.isOpen(SourceTable::Ptxt) || !ctx_.data.isOpen(BookTable::Ptxt))
        return false;
    xbase::IndexedTable& ptxts = ctx_.source.table(SourceTable::Ptxt);
    ptxts.setOrder(std::size_t{1});
    return ptxts.table().seek("STRA" + sourceNumber);
}

void ReceivedTexts::holdFromEarlierImports() {
    if (!ctx_.source.isOpen(SourceTable::Ptxt) || !ctx_.data.isOpen(BookTable::Ptxt))
        return;
    xbase::IndexedTable& ptxts = ctx_.source.table(SourceTable::Ptxt);
    ptxts.setOrder(std::size_t{1});
    xbase::DbfTable& t = ptxts.table();
    t.setScope("STRA", "STRA");
    std::string previous;  // only the first text of an invoice is ever carried
    for (t.goTop(); !t.eof(); t.next()) {
        const std::string invoice =
            field::padded(t, "PTXTOZN1") + splitChars(field::padded(t, "PTXTCTRL"), 3).first;
        if (invoice != previous)
            holdIfWaiting(invoice, t);
        previous = invoice;
    }
    t.clearScope();
}

// The text of the client's invoice `invoice` is held when the books hold that invoice with the
// text still beginning with the client's number of an invoice of the package that has no
// conversion entry.
void ReceivedTexts::holdIfWaiting(const std::string& invoice, const xbase::DbfTable& text) {
    const std::string client = firstSix(field::padded(text, "PTXTTEXT"));
    if (!numberLike(client) || bookNumber(client))
        return;
    const std::optional<std::string> number = bookNumber(invoice);
    if (!number)
        return;
    xbase::IndexedTable& stros = ctx_.source.table(SourceTable::Stro);
    stros.setOrder(std::size_t{1});
    if (!stros.table().seek(trimBlanks(client)))
        return;
    xbase::IndexedTable& ptxt = ctx_.data.table(BookTable::Ptxt);
    ptxt.setOrder(std::size_t{1});
    if (!ptxt.table().seek("STRA" + *number) ||
        firstSix(field::padded(ptxt.table(), "PTXTTEXT")) != client) {
        return;
    }
    held_[conversionKey(client)].push_back({*number, client});
}

void ReceivedTexts::carry(const std::string& sourceNumber, const std::string& number) {
    if (!hasText(sourceNumber))
        return;
    xbase::IndexedTable& ptxt = ctx_.data.table(BookTable::Ptxt);
    ptxt.setOrder(std::size_t{1});
    if (ptxt.table().seek("STRA" + number))
        return;
    carryOne(sourceNumber, number);
}

void ReceivedTexts::carryOne(const std::string& sourceNumber, const std::string& number) {
    const xbase::DbfTable& from = ctx_.source.table(SourceTable::Ptxt).table();
    xbase::DbfTable& to = ctx_.data.table(BookTable::Ptxt).table();
    to.append();
    ctx_.copier.copy(from, to);
    const auto [client, text] = splitChars(field::padded(to, "PTXTTEXT"), 6);
    const std::string ctrlRest = splitChars(field::padded(to, "PTXTCTRL"), 3).second;
    const std::string named = bookNumber(client).value_or(client);
    field::setText(to, "PTXTOZN1", number.substr(0, 3));
    field::setText(to, "PTXTCTRL", number.substr(3, 3) + ctrlRest);
    field::setText(to, "PTXTTEXT", named + text);
    to.post();
    // An invoice that comes later in the package's number order is still to be converted in
    // this import, or converted anew when its entry names a document that left the books; an
    // earlier one is done with.
    if (numberLike(client) && client > sourceNumber)
        held_[conversionKey(client)].push_back({number, named});
}

void ReceivedTexts::converted(const std::string& key, const std::string& number) {
    const auto found = held_.find(key);
    if (found == held_.end())
        return;
    const std::string named = firstSix(number);
    xbase::IndexedTable& ptxt = ctx_.data.table(BookTable::Ptxt);
    ptxt.setOrder(std::size_t{1});
    xbase::DbfTable& t = ptxt.table();
    for (const Held& held : found->second) {
        if (!t.seek("STRA" + held.number))
            continue;
        const auto [written, text] = splitChars(field::padded(t, "PTXTTEXT"), 6);
        if (written != held.written || written == named)
            continue;
        field::setText(t, "PTXTTEXT", named + text);
        t.post();
    }
    held_.erase(found);
}

}  // namespace kvo
