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

}  // namespace

ReceivedTexts::ReceivedTexts(ImportContext& ctx, long long shift) : ctx_(ctx), shift_(shift) {}

bool ReceivedTexts::hasText(const std::string& sourceNumber) {
    if (!ctx_.source.isOpen(SourceTable::Ptxt) || !ctx_.data.isOpen(BookTable::Ptxt))
        return false;
    xbase::IndexedTable& ptxts = ctx_.source.table(SourceTable::Ptxt);
    ptxts.setOrder(std::size_t{1});
    return ptxts.table().seek("STRA" + sourceNumber);
}

void ReceivedTexts::carry(const std::string& sourceNumber, const std::string& number) {
    if (!hasText(sourceNumber))
        return;
    xbase::IndexedTable& ptxt = ctx_.data.table(BookTable::Ptxt);
    ptxt.setOrder(std::size_t{1});
    if (ptxt.table().seek("STRA" + number))
        return;
    carryOne(number);
}

// The number the books gave the received invoice a text names, looked up as that invoice's
// conversion key (shifted like the invoice's own).
std::string ReceivedTexts::invoiceNumber(const std::string& clientNumber) {
    const std::string trimmed = trimBlanks(clientNumber);
    if (trimmed.size() != 6)
        return clientNumber;
    const std::string key = shift_ != 0 ? shiftNumber(trimmed, shift_) : trimmed;
    const std::optional<std::string> dest = ctx_.data.conversion().find("STRO", key);
    return dest ? splitChars(*dest, 6).first : clientNumber;
}

void ReceivedTexts::carryOne(const std::string& number) {
    const xbase::DbfTable& from = ctx_.source.table(SourceTable::Ptxt).table();
    xbase::DbfTable& to = ctx_.data.table(BookTable::Ptxt).table();
    to.append();
    ctx_.copier.copy(from, to);
    const auto [client, text] = splitChars(field::padded(to, "PTXTTEXT"), 6);
    const std::string ctrlRest = splitChars(field::padded(to, "PTXTCTRL"), 3).second;
    field::setText(to, "PTXTOZN1", number.substr(0, 3));
    field::setText(to, "PTXTCTRL", number.substr(3, 3) + ctrlRest);
    field::setText(to, "PTXTTEXT", invoiceNumber(client) + text);
    to.post();
}

}  // namespace kvo
