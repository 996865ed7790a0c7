/*
 * Builds a CompanyRecord from the PERS row the table stands on. Each field is read by name and
 * trimmed, and a field the table lacks reads as empty. The name lines and the owner are then moved
 * between slots by the rules below.
 */
#include "kvo/store/company_record.h"

#include "kvo/app/routines.h"

namespace kvo {

namespace {

// The trimmed value of a field, empty when the table has no such field.
std::string field(const xbase::DbfTable& t, const char* name) {
    const int pos = t.fieldPos(name);
    return pos == 0 ? std::string() : trimBlanks(t.getText(pos));
}

}  // namespace

CompanyRecord readCompanyRecord(const xbase::DbfTable& pers) {
    CompanyRecord r;
    r.name1 = field(pers, "persfirm");
    if (pers.fieldPos("persfir1") != 0) {
        const std::string fir1 = field(pers, "persfir1");
        // The persfir1 and persfir2 pair replaces persfirm when persfir1 holds text. It also
        // replaces it when persfirm is empty, even if persfir1 is empty as well.
        if (r.name1.empty() || !fir1.empty()) {
            r.name1 = fir1;
            r.name2 = field(pers, "persfir2");
        }
    }
    const std::string kind = field(pers, "persfozn");
    if (kind == "O" || kind == "Z") {
        r.owner = field(pers, "persprii") + " " + field(pers, "persimee");
        if (field(pers, "persissp") != "N")
            r.owner += " s.p.";
    }
    // With no second name line, the owner's name fills it and the owner field is emptied, so a
    // name is never shown twice.
    if (r.name2.empty()) {
        r.name2 = r.owner;
        r.owner.clear();
    }
    r.postAndPlace = field(pers, "perspost") + " " + field(pers, "perskraj");
    r.street = field(pers, "persulca");
    r.taxNumber = field(pers, "persdavs");
    r.bankAccount = field(pers, "persziro");
    r.indicator = field(pers, "persINDI");
    return r;
}

}  // namespace kvo
