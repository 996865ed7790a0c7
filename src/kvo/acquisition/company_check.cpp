#include "kvo/acquisition/company_check.h"

#include "kvo/store/fields.h"

namespace kvo {

namespace {

constexpr std::string_view kCompanyRecordKey = "9999";

// The source company record made current; false when the table has none.
bool seekCompanyRecord(xbase::IndexedTable& pers) {
    pers.setOrder(std::string_view("PERSCTRL"));
    return pers.table().seek(kCompanyRecordKey);
}

// The first character of UTF-8 text (all bytes of it), or a blank for an empty text.
std::string firstCharacter(const std::string& text) {
    if (text.empty())
        return " ";
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    return text.substr(0, n);
}

}  // namespace

SourceNumbering readSourceNumbering(xbase::IndexedTable& pers) {
    SourceNumbering numbering;
    xbase::DbfTable& t = pers.table();
    if (t.fieldPos("PERSDOKSFA") == 0 || !seekCompanyRecord(pers))
        return numbering;
    numbering.persdoksfa = t.getText(t.fieldPos("PERSDOKSFA"));
    if (const int date = t.fieldPos("PERSDOKSFD"); date != 0)
        numbering.persdoksfd = t.getDate(date);
    return numbering;
}

std::optional<SourceCompanyMarks> checkSourceCompany(xbase::IndexedTable& pers,
                                                     std::string_view companyTaxNumber) {
    if (!seekCompanyRecord(pers))
        return std::nullopt;
    const xbase::DbfTable& t = pers.table();
    if (field::text(t, "PERSDAVS") != companyTaxNumber)
        return std::nullopt;
    SourceCompanyMarks marks;
    if (const int pos = t.fieldPos("PERSFOZN"); pos != 0)
        marks.persfozn = firstCharacter(t.getPaddedText(pos));
    marks.persindi = field::text(t, "PERSINDI");
    return marks;
}

}  // namespace kvo
