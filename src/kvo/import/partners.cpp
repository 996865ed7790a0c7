/*
 * Resolves a client's partner to a partner code of the service and fills the context's partner
 * record with that partner's data. `checkpopa` sets the key, source and original-code flag, then
 * tries each rule in turn until one gives a code. The rules are: dropping conversion entries that
 * contradict the document, the entry's destination, a common code, the client's own code, a search
 * by tax number, and a search by short name. When none gives a code, `dodajpopa` takes one from
 * `newCode`, appends to POPA and adds the full-text entry. Lookups leave POPA standing on the
 * partner they found, and later steps read that current record, so the order of the seeks matters.
 */
#include "kvo/import/partners.h"

#include <optional>

#include "kvo/app/routines.h"
#include "kvo/import/code_templates.h"
#include "kvo/import/step_transaction.h"
#include "kvo/store/fields.h"
#include "kvo/store/seektag.h"
#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

using field::text;

// Blanks are trimmed before upper-casing, so "  si " and "SI" compare equal; the VAT prefixes are
// matched this way.
std::string upperTrim(std::string_view s) {
    return xbase::upperUtf8(trimBlanks(s));
}

// Cuts to `width` and pads with blanks to exactly that width: "12" at 4 gives "12  ", and "12345"
// gives "1234". POPA's codes are sought in this four-character form.
std::string padTo(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// The partner fields that a new partner takes from the register, or gives to the partner record
// when the register does not know it: POPA's field and tTirena's member.
const std::pair<const char*, std::string PartnerRecord::*> kRegisterFields[] = {
    {"popanazi", &PartnerRecord::popanazi}, {"popanaz1", &PartnerRecord::popanaz1},
    {"popanaz2", &PartnerRecord::popanaz2}, {"popazir1", &PartnerRecord::popaziro},
    {"popaulca", &PartnerRecord::popaulca}, {"popapost", &PartnerRecord::popapost},
    {"popakraj", &PartnerRecord::popakraj}, {"popaskis", &PartnerRecord::popaskis},
    {"popaklas", &PartnerRecord::popaklas}};

// Reads the table's current record, so the caller positions POPA first.
void readRegisterFields(const xbase::DbfTable& popa, PartnerRecord& r) {
    for (const auto& [name, member] : kRegisterFields)
        r.*member = text(popa, name);
}

}  // namespace

// No trimming is done, so blanks in `code` stay inside the source; the same code must be passed in
// the same form to find its entry again.
std::string partnerSource(const ImportContext& ctx, std::string_view code) {
    return std::string(code) + ctx.settings().locationSuffix();
}

// Both the current key and the former key are sought under order 1 of the conversion table. The
// former key is tried only when the current one fails and the run has a former suffix.
bool seekPartnerEntry(ImportContext& ctx, std::string_view code, bool adopt) {
    xbase::IndexedTable& konv = ctx.data.conversion().table();
    xbase::DbfTable& t = konv.table();
    konv.setOrder(std::size_t{1});
    const std::string source = partnerSource(ctx, code);
    if (t.seek("POPA" + source + " "))
        return true;
    const std::optional<std::string>& former = ctx.run.formerSuffix;
    // The former key is built as the former runs built it; a seek cuts it to the key's width,
    // as theirs did.
    if (!former || !t.seek("POPA" + std::string(code) + *former + " "))
        return false;
    // Rewriting KVOSOUR moves the entry to the current key, so a later seek with the current key
    // finds it. Without `adopt` an entry of the former form is found but left unchanged.
    if (adopt)
        ctx.data.conversion().rewriteCurrent("KVOSOUR", source, ctx.today, ctx.now());
    return true;
}

// Returns at once when there is no former suffix or POPAS is not open. Each POPAS row is looked up
// once; rows with no entry, or with an entry of the current form already, are left as they are.
void adoptFormerPartnerEntries(ImportContext& ctx) {
    if (!ctx.run.formerSuffix || !ctx.source.isOpen(SourceTable::Popa))
        return;
    xbase::IndexedTable& konv = ctx.data.conversion().table();
    xbase::DbfTable& popas = ctx.source.table(SourceTable::Popa).table();
    const int code = popas.fieldPos("POPACTRL");
    inOneTransaction({&konv}, [&] {
        for (popas.goTop(); !popas.eof(); popas.next())
            seekPartnerEntry(ctx, popas.getText(code), true);
    });
    // The loop leaves the conversion table on whatever entry the last seek found; going to the top
    // gives it a fixed position afterwards.
    konv.table().goTop();
}

// Uses the current-form key that `checkpopa` built. An entry of the former form is found only
// after `seekPartnerEntry` has adopted it.
bool PartnerResolver::seekEntry() {
    xbase::IndexedTable& konv = ctx_.data.conversion().table();
    konv.setOrder(std::size_t{1});
    return konv.table().seek(key_);
}

// Reads KVODEST of the conversion table's current record, untrimmed, so the value means something
// only right after a successful `seekEntry`.
std::string PartnerResolver::entryDest() {
    return text(ctx_.data.conversion().table().table(), "KVODEST");
}

// Every caller reaches this only when the latest `seekEntry` found no entry, so each client
// partner gets at most one entry under `key_`.
void PartnerResolver::writeEntry(const std::string& dest) {
    ctx_.data.conversion().addCode("POPA", source_, dest);
}

// The POPACTRL order is set before the blank test, so even a false answer leaves POPA in that
// order. On true, POPA stands on the partner, and `checkpopa` and `refreshFromInvoice` then read
// and edit that record.
bool PartnerResolver::partnerExists(std::string_view code) {
    xbase::IndexedTable& popa = ctx_.data.table(BookTable::Popa);
    popa.setOrder("POPACTRL");
    if (trimBlanks(code).empty())
        return false;
    return popa.table().seek(padTo(code, 4));
}

// Seeks the untrimmed `davs`, then walks the POPADAVS order while the trimmed tax number still
// matches, so every partner sharing it is checked in index order. A registration number conflicts
// only when both sides have one: with `mat` "123", a partner with "456" is skipped, but one with a
// blank POPAMAT1 is not. The first remaining partner whose prefix matches case-blind wins, e.g.
// "si" on the document matches "SI " in POPA.
std::string PartnerResolver::najdipodavcni(std::string_view davs, std::string_view davp,
                                           std::string_view mat) {
    const std::string tax = trimBlanks(davs);
    const std::string prefix = upperTrim(davp);
    const std::string reg = trimBlanks(mat);
    if (tax.empty())
        return {};
    xbase::IndexedTable& popa = ctx_.data.table(BookTable::Popa);
    xbase::DbfTable& t = popa.table();
    popa.setOrder("POPADAVS");
    t.goTop();
    if (!t.seek(davs))
        return {};
    for (; !t.eof(); t.next()) {
        if (trimBlanks(text(t, "POPADAVS")) != tax)
            break;
        const std::string theirs = trimBlanks(text(t, "POPAMAT1"));
        if (!reg.empty() && !theirs.empty() && reg != theirs)
            continue;
        if (upperTrim(text(t, "POPADAVP")) == prefix)
            return text(t, "POPACTRL");
    }
    return {};
}

std::string PartnerResolver::checkpopa(std::string_view klj, std::string_view davs1,
                                       std::string_view davp1, std::string_view krna,
                                       std::string_view nazi, std::string_view mats) {
    const CompanySettings& s = ctx_.settings();
    ctx_.tirena = PartnerRecord{};
    // Read on every call; `dodajpopa` below may clear it for the length of one call so that
    // `newCode` makes a fresh code.
    origPopa_ = s.flag("RR_ORIGPOPA");
    source_ = partnerSource(ctx_, klj);
    key_ = "POPA" + source_ + " ";
    // Called with adopt, so an entry of the former form has the current key before any `seekEntry`
    // below.
    seekPartnerEntry(ctx_, klj, true);

    // A tax number of eight characters with the prefix in front is kept whole.
    std::string davs(davs1);
    std::string davp(davp1);
    // The lengths are those of the untrimmed fields. Prefix "SI" with number "123456" gives tax
    // number "SI123456" and a blank prefix; "SI" with "12345678" stays split.
    if (davs1.size() + davp1.size() == 8) {
        davs = std::string(davp1) + std::string(davs1);
        davp = "  ";
    }
    // Set only when the entry's destination was used; POPA then already stands on that partner,
    // from `partnerExists`.
    bool byConversion = false;
    xbase::IndexedTable& popa = ctx_.data.table(BookTable::Popa);
    xbase::DbfTable& p = popa.table();
    xbase::DbfTable& konv = ctx_.data.conversion().table().table();
    popa.setOrder("POPACTRL");
    std::string result;

    const auto resolve = [&]() -> void {
        if (s.flag("RR_DS")) {
            // An earlier decision that contradicts the document's tax or registration number
            // is dropped.
            for (const auto& [given, stored] : {std::pair{std::string(davs1), "POPADAVS"},
                                                std::pair{std::string(mats), "POPAMAT1"}}) {
                // Both checks look at the same entry: if the tax-number check deletes it, the
                // registration check finds no entry. `partnerExists` places POPA on the
                // destination so that its stored field can be compared with the document's.
                if (seekEntry() && !trimBlanks(entryDest()).empty()) {
                    const std::string dest = entryDest();
                    if (partnerExists(dest) && !trimBlanks(given).empty() &&
                        !trimBlanks(text(p, stored)).empty() &&
                        trimBlanks(text(p, stored)) != trimBlanks(given)) {
                        // Seeks again so the conversion table stands on the entry itself when it
                        // is deleted.
                        seekEntry();
                        konv.deleteRecord();
                        konv.commit();
                    }
                }
            }
            // Without an entry, the client's own code becomes the candidate only when partners
            // keep the client's codes.
            std::string candidate;
            if (seekEntry()) {
                candidate = trimBlanks(entryDest());
            } else if (origPopa_) {
                candidate = std::string(klj);
            }
            // This case is a candidate partner with the document's tax number but another VAT
            // prefix: the partner with the document's prefix is looked up, or added.
            if (!trimBlanks(klj).empty() && !trimBlanks(candidate).empty() &&
                partnerExists(candidate) && !trimBlanks(davs).empty() &&
                trimBlanks(text(p, "POPADAVS")) == trimBlanks(davs) &&
                upperTrim(text(p, "POPADAVP")) != upperTrim(davp)) {
                result = najdipodavcni(davs, davp, mats);
                if (result.empty()) {
                    // `dodajpopa` must not reuse the client's code here, because a partner with
                    // the other prefix already holds it. The flag is cleared for the call and
                    // restored afterwards, also when the call throws.
                    const bool saved = origPopa_;
                    origPopa_ = false;
                    try {
                        result = dodajpopa(klj, davs, davp, krna, nazi, mats);
                    } catch (...) {
                        origPopa_ = saved;
                        throw;
                    }
                    origPopa_ = saved;
                }
                return;
            }
        }
        // A conversion decision whose destination still exists in POPA wins over every later rule.
        if (seekEntry() && !trimBlanks(entryDest()).empty()) {
            const std::string dest = entryDest();
            if (partnerExists(dest)) {
                result = dest;
                byConversion = true;
                return;
            }
        }
        // A blank client code resolves to itself and writes no entry.
        if (trimBlanks(klj).empty()) {
            result = std::string(klj);
            return;
        }
        const std::string common = s.text("c_istictrl");
        // Documents with neither tax number nor prefix all go to the common code when the company
        // keeps one; the entry is written only the first time.
        if (trimBlanks(davs).empty() && trimBlanks(davp).empty() && s.flag("l_istictrl") &&
            !common.empty()) {
            result = common;
            if (!seekEntry())
                writeEntry(common);
            return;
        }
        // An entry with a blank destination, or with one no longer in POPA, is deleted so that the
        // rules below decide anew.
        popa.setOrder("POPACTRL");
        if (seekEntry() && trimBlanks(entryDest()).empty()) {
            konv.deleteRecord();
            konv.commit();
        }
        if (seekEntry() && !partnerExists(entryDest())) {
            seekEntry();
            konv.deleteRecord();
            konv.commit();
        }
        ctx_.data.conversion().table().setOrder(std::size_t{1});
        konv.goTop();
        // If an entry is still found here, its destination is kept when it exists, and the
        // partner's data may follow the invoice. Otherwise a new partner is added and the same
        // entry is rewritten to point at it.
        if (seekEntry()) {
            result = trimBlanks(entryDest());
            if (partnerExists(result)) {
                refreshFromInvoice();
            } else {
                const std::string added = dodajpopa(klj, davs, davp, krna, nazi, mats);
                seekEntry();
                ctx_.data.conversion().rewriteCurrent("KVODEST", added, ctx_.today, ctx_.now());
                result = added;
            }
            return;
        }
        // With original codes, a client code already in POPA is used as it is; the entry takes
        // POPACTRL from the record that `partnerExists` found.
        if (origPopa_ && partnerExists(klj)) {
            result = std::string(klj);
            writeEntry(text(p, "POPACTRL"));
            return;
        }
        popa.setOrder("POPADAVS");
        // The search by tax number runs only when codes are not the client's own.
        if (!origPopa_ && !trimBlanks(davs).empty()) {
            const std::string found = najdipodavcni(davs, davp, mats);
            if (!found.empty()) {
                writeEntry(found);
                result = found;
                popa.setOrder(std::size_t{1});
                return;
            }
        }
        // A new partner is added whenever a tax number is known or ISCIPOKRNZ is off, so only
        // documents without a tax number and with ISCIPOKRNZ set reach the name search.
        if (!trimBlanks(davs).empty() || !s.flag("ISCIPOKRNZ")) {
            // Any scope is cleared before `dodajpopa` looks in POPA for a free code.
            p.clearScope();
            popa.setOrder(std::size_t{1});
            result = dodajpopa(klj, davs, davp, krna, nazi, mats);
            writeEntry(result);
            return;
        }
        // No tax number: a partner of the same short name and name.
        popa.setOrder("POPAKRNZ");
        // The scope holds the partners whose short name gives the same seek text as the document's
        // first 13 characters; among them, the first whose full name gives the same `sortname` is
        // taken.
        const std::string scope = sortnameSeekText(padTo(krna, 13));
        p.setScope(scope, scope);
        const std::string wanted = sortname(nazi);
        std::string met;
        for (p.goTop(); !p.eof(); p.next()) {
            if (sortname(text(p, "popanazi")) == wanted) {
                met = text(p, "POPACTRL");
                break;
            }
        }
        // Scope and order are reset before a possible `dodajpopa`.
        p.clearScope();
        popa.setOrder(std::size_t{1});
        result = met.empty() ? dodajpopa(klj, davs, davp, krna, nazi, mats) : met;
        writeEntry(result);
    };
    resolve();

    // A partner found through its conversion entry is the current record already.
    if (!trimBlanks(result).empty() && (byConversion || partnerExists(result))) {
        fillPartnerRecord();
        // With these settings and no tax number or prefix, only the common-code path reaches this
        // point without `byConversion`, because the RR_DS branch needs a tax number.
        if (!byConversion && s.flag("l_istictrl") && !s.text("c_istictrl").empty() &&
            trimBlanks(davs).empty() && trimBlanks(davp).empty()) {
            // The common code stands for many partners: the document shows the client's own.
            const xbase::DbfTable& popas = ctx_.source.table(SourceTable::Popa).table();
            PartnerRecord& r = ctx_.tirena;
            r.popanazi = text(popas, "popanazi");
            r.popanaz1 = text(popas, "popanaz1");
            r.popanaz2 = text(popas, "popanaz2");
            r.popaulca = text(popas, "popaulca");
            r.popapost = text(popas, "popapost");
            r.popakraj = text(popas, "popakraj");
            r.popadavs = text(popas, "popadavs");
            r.popadavp = text(popas, "popadavp");
        }
    }
    return result;
}

// Reads POPA's current record; `checkpopa` calls this only after POPA has been placed on the
// resolved partner.
void PartnerResolver::fillPartnerRecord() {
    const xbase::DbfTable& p = ctx_.data.table(BookTable::Popa).table();
    readRegisterFields(p, ctx_.tirena);
    ctx_.tirena.popadavs = text(p, "popadavs");
    ctx_.tirena.popadavp = text(p, "popadavp");
}

// The buyer's name and address as the current issued invoice gives them.
void PartnerResolver::takeNamesFromInvoice(xbase::DbfTable& popa) {
    const xbase::DbfTable& racn = ctx_.source.table(SourceTable::Racn).table();
    const std::string name = text(racn, "racnnazi");
    const std::string name2 = text(racn, "racnnaz2");
    // With a second name line, popanazi and popanaz1 both take the first line and popanaz2 takes
    // the second. With none, only popanazi is set and the other two are emptied, so no old second
    // line remains.
    if (!trimBlanks(name2).empty()) {
        field::setText(popa, "popanazi", name);
        field::setText(popa, "popanaz1", name);
        field::setText(popa, "popanaz2", name2);
    } else {
        field::setText(popa, "popanazi", name);
        field::setText(popa, "popanaz1", "");
        field::setText(popa, "popanaz2", "");
    }
    field::setText(popa, "popaulca", text(racn, "racnulca"));
    field::setText(popa, "popapost", text(racn, "racnpost"));
    field::setText(popa, "popakraj", text(racn, "racnkraj"));
}

// A known partner's data follow the invoice, when the company wants that; only issued invoices
// carry a buyer's address.
void PartnerResolver::refreshFromInvoice() {
    if (!ctx_.settings().flag("osvezipodatkeostranki") || ctx_.run.currentKind != "RACN")
        return;
    xbase::DbfTable& p = ctx_.data.table(BookTable::Popa).table();
    const xbase::DbfTable& racn = ctx_.source.table(SourceTable::Racn).table();
    // Edits the partner that POPA currently stands on, which `checkpopa` has just sought with
    // `partnerExists`.
    p.edit();
    field::setText(p, "popadavs", text(racn, "racndavs"));
    field::setText(p, "popadavp", text(racn, "racndavp"));
    takeNamesFromInvoice(p);
    p.post();
    // The existing full-text entry is replaced at this record number, because the name, address
    // and tax number may have changed.
    updateFullText(false);
}

// `added` chooses between adding an entry for a new record and replacing the one at the current
// record number; the text comes from the record's fields as they are now.
void PartnerResolver::updateFullText(bool added) {
    xbase::DbfTable& p = ctx_.data.table(BookTable::Popa).table();
    const auto file = ctx_.data.folderOf(BookTable::Popa) / "popaindx.hsx";
    if (added)
        ctx_.data.fullText().add(p, file, partnerFullText(p));
    else
        ctx_.data.fullText().replace(p, file, partnerFullText(p), p.recno());
}

// The POPACTRL order is set even when the client's code is returned, which leaves POPA in that
// order.
std::string PartnerResolver::newCode(std::string_view clientCode) {
    xbase::IndexedTable& popa = ctx_.data.table(BookTable::Popa);
    xbase::DbfTable& p = popa.table();
    popa.setOrder("POPACTRL");
    // With original codes the client's code is returned as it is.
    if (origPopa_)
        return std::string(clientCode);
    const std::string templ = ctx_.settings().text("PSIF");
    popa.setOrder(std::size_t{1});
    // Only codes strictly between "0100" and "9999" stay visible, so `goBottom` stands on the last
    // such record in order 1.
    p.setFilter("POPACTRL<\"9999\".and.POPACTRL>\"0100\"");
    p.goBottom();
    std::optional<std::string> code;
    // An empty range starts at "0101".
    if (p.eof() || text(p, "POPACTRL") == "0100") {
        code = "0101";
    } else if (ctx_.settings().flag("ShF2")) {
        // The first free code from the start: gaps left by deleted partners are used again.
        code = "0101";
        // Each code that a seek finds is replaced by `novasifra`'s next one until a seek fails.
        // When the template runs out, `novasifra` gives no code, which ends the loop and leads to
        // RunStopped below.
        while (code && p.seek(*code))
            code = novasifra(*code, templ);
    } else {
        // Otherwise the code after the last one in the range is taken, so gaps are not reused.
        code = novasifra(text(p, "POPACTRL"), templ);
    }
    // The blank filter also lifts the opening's filter on codes up to "0000".
    p.setFilter("");
    // Filter and position are reset before the throw, so a stopped run leaves POPA without the
    // filter.
    p.goTop();
    if (!code)
        throw RunStopped(kNoPartnerCodeMessage);
    return *code;
}

std::string PartnerResolver::dodajpopa(std::string_view s, std::string_view davs,
                                       std::string_view davp, std::string_view krna,
                                       std::string_view nazi, std::string_view mats) {
    (void)mats;
    const CompanySettings& settings = ctx_.settings();
    // With AskPopa the user may pick an existing partner in the search; a non-empty choice is
    // returned at once, and nothing is added, counted or logged.
    if (settings.flag("AskPopa")) {
        PartnerSearch search{kAddPartnerHelp, "Originalni naziv stranke: \r" + std::string(krna) +
                                                  ", " + std::string(nazi)};
        if (const auto chosen = ctx_.ui.searchPartner(search); chosen && !chosen->empty())
            return *chosen;
    }
    // The code is found before `append`, because `newCode` filters POPA and moves its record
    // pointer.
    const std::string code = newCode(s);
    xbase::DbfTable& p = ctx_.data.table(BookTable::Popa).table();
    p.append();
    // The new record starts as a copy of POPAS's current record, the client's partner. It then
    // takes the new code and the tax number in the merged form that `checkpopa` made.
    ctx_.copier.copy(ctx_.source.table(SourceTable::Popa).table(), p);
    field::setText(p, "popactrl", code);
    field::setText(p, "popadavp", davp);
    field::setText(p, "popadavs", davs);
    // For issued invoices the buyer's name and address come from RACNS, and so does the short name
    // when the krna setting is on.
    if (ctx_.run.currentKind == "RACN") {
        if (settings.flag("krna"))
            field::setText(p, "popakrnz",
                           text(ctx_.source.table(SourceTable::Racn).table(), "racnnazi"));
        takeNamesFromInvoice(p);
    }
    PartnerRecord& r = ctx_.tirena;
    // Without a business register, or when the register does not know the tax number, data go the
    // other way: tTirena takes its fields from the new record.
    const bool registered =
        ctx_.businessRegister != nullptr &&
        ctx_.businessRegister->getskis(text(p, "popadavs"), settings.flag("tirena"), r, ctx_.ui);
    if (registered) {
        for (const auto& [name, member] : kRegisterFields)
            field::setText(p, name, r.*member);
    } else {
        readRegisterFields(p, r);
    }
    p.commit();
    ctx_.count(kPartnersAdded);
    ctx_.log("Dodan poslovni partner " + code + " " + text(p, "popanazi") +
             ", DŠ:" + text(p, "popadavs"));
    updateFullText(true);
    return code;
}

}  // namespace kvo
