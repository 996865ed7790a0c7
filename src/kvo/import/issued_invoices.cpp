/*
 * Carries the client's issued invoices and their lines into the service's RACN and RACP by
 * overriding the hooks of DocumentImport, whose run() dodajracn calls: selection and selected()
 * choose invoices, conversionKey(), transferredBefore() and nullNumber() test each one, and add()
 * writes it. add() must keep its order: newNumber() picks the service number, resolvePartners()
 * sets partnerCode_, superiorCode_ and superiorRecipient_ and leaves POPA on a record,
 * writeHeader() reads all of these, and writeLines() reuses partnerCode_. Every step reads the
 * current record of the source RACN table. The line field numbers are looked up on the first
 * writeLines() call and kept for the life of the object.
 */
#include "kvo/import/issued_invoices.h"

#include <cstdlib>
#include <optional>

#include "kvo/app/routines.h"
#include "kvo/import/document_import.h"
#include "kvo/import/selection.h"
#include "kvo/store/fields.h"
#include "kvo/store/numbering.h"
#include "kvo/store/posting_checks.h"
#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

using field::text;

// Fiscal text fields that writeHeader() blanks when RR_ZOI is off.
const char* const kFiscalTexts[] = {"RACNGOTV", "RACNGOTR", "RACNGZOI", "RACNGEOR", "RACNGPMS",
                                    "RACNGLOK", "RACNGNAK", "RACNGTIM", "RACNGNTI"};
// Fiscal date fields that writeHeader() sets to an empty date when RR_ZOI is off.
const char* const kFiscalDates[] = {"RACNGDAT", "RACNGNDT"};

// A text of digits as an integer without leading zeros; any other text trimmed as it is.
std::string integerText(std::string_view s) {
    const std::string t = trimBlanks(s);
    if (t.empty() || !samecifre(t))
        return t;
    // For example, "00420" gives "420" and "000" gives "0", because no non-zero digit is found; a
    // text such as "12A" is only trimmed.
    const auto first = t.find_first_not_of('0');
    return first == std::string::npos ? "0" : t.substr(first);
}

// Whether the text field `name` of the current record holds what writing `value` there would
// store: the value in the table's code page, cut or blank-padded to the field's width. A table
// without the field holds anything, as writing it does nothing.
bool holdsText(const xbase::DbfTable& t, std::string_view name, std::string_view value) {
    // A field number of 0 means the table lacks the field.
    const int pos = t.fieldPos(name);
    if (pos == 0)
        return true;
    std::string stored = xbase::fromUtf8(value, t.codePage());
    // The converted value is padded or cut to the field width, so that it can be compared with the
    // raw bytes: at width 4, "AB" is compared as "AB  ".
    stored.resize(static_cast<std::size_t>(t.fieldWidth(pos)), ' ');
    return t.getRaw(pos) == stored;
}

// One instance serves one run. The per-invoice fields are overwritten for each invoice that add()
// writes.
class IssuedInvoiceImport final : public DocumentImport {
  public:
    // racns_ refers to the same source table that the base class is given as sourceTable_.
    IssuedInvoiceImport(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
                        DocumentBatches& batches)
        : DocumentImport(
              ctx, batches, ctx.source.table(SourceTable::Racn),
              {"RACN", "Prenos izdanih računov", "Dodan račun številka ", kInvoicesAdded, ""}),
          partners_(partners),
          vat_(vat),
          racns_(sourceTable_),
          racps_(ctx.source.table(SourceTable::Racp)),
          popas_(ctx.source.table(SourceTable::Popa)),
          racn_(ctx.data.table(BookTable::Racn)),
          racp_(ctx.data.table(BookTable::Racp).table()) {}

  private:
    SelectionWindow selection() override;
    bool selected(const SelectedRanges& ranges) override;
    std::string conversionKey(long long difference) override;
    bool inBooks(const std::string& number) override;
    bool transferredBefore(const std::string& key) override;
    bool nullNumber(const std::string& key) override;
    // Whether a number already in the books is refused depends on the RR_ORIGRACN setting.
    bool duplicatesRefused() override { return s_.flag("RR_ORIGRACN"); }
    std::string duplicateLine(const std::string& key) override {
        return "NAPAKA! Račun s številko " + key + " že obstaja.";
    }
    // Reads the current record of the books' RACN, which is the header that add() has just posted.
    xbase::Date bookedDate() override { return field::date(racn_.table(), "racndatu"); }
    std::optional<Added> add(const std::string& key) override;
    std::vector<TotalsPart> totalsParts() override {
        return {{std::nullopt, BookTable::Racn, AmountFields::sums({"RACNZNES"})},
                {SourceTable::Racp, BookTable::Racp,
                 AmountFields::lines("RACPKOLI", "RACPCENA", "RACPDAVK"), true}};
    }
    // The same padded source number that writeLines() uses as the scope of the source lines.
    std::string linesKey(SourceTable) override { return field::padded(racns_, "racnctrl"); }

    std::optional<std::string> newNumber(const std::string& looked);
    std::string costCentre() const;
    void resolvePartners();
    void writeHeader(const std::string& number);
    void writeLabel(xbase::DbfTable& h, const std::string& number);
    void writeTransactionTypes(xbase::DbfTable& h);
    void writeLines(const std::string& number);

    PartnerResolver& partners_;
    VatMaterials& vat_;
    xbase::DbfTable& racns_;
    xbase::IndexedTable& racps_;
    xbase::IndexedTable& popas_;
    xbase::IndexedTable& racn_;
    xbase::DbfTable& racp_;

    // The line fields writeLines() reads and writes, by number (0: the table lacks it).
    struct LineFields {
        LineFields(const xbase::DbfTable& lines, const xbase::DbfTable& racp);
        int mate, davk, vrpr, vdok;
        int toCtrl, toMate, toDavo, toDavk, toPopa, toSyxd, toSyxt, toVrpr, toVdok;
    };

    std::string partnerCode_;
    std::string superiorCode_;
    bool superiorRecipient_ = false;
    // Empty until the first writeLines() call.
    std::optional<LineFields> lineFields_;
};

bool IssuedInvoiceImport::inBooks(const std::string& number) {
    // The seek leaves the books' header table on the found invoice. transferredBefore() compares
    // that record, and newNumber() relies on the order set here.
    racn_.setOrder(std::size_t{1});
    return racn_.table().seek(number);
}

// An invoice must pass all of these in turn: a transferable document type, the posting filter when
// the Vstr table is open, the document and DUR date ranges, the number range and a tax number that
// is not ignored.
bool IssuedInvoiceImport::selected(const SelectedRanges& ranges) {
    const std::string vdok = text(racns_, "racnvdok");
    if (!jeprenosvd(ctx_.data.caches(), vdok))
        return false;
    if (ctx_.source.isOpen(SourceTable::Vstr) &&
        !prenosneknjizenihr(ctx_.source.table(SourceTable::Vstr), ctx_.run.persfozn, vdok,
                            s_.flag("RR_NEKNJIZENI"))) {
        return false;
    }
    const xbase::Date date = field::date(racns_, "racndatu");
    // The DUR date is the invoice date unless the source has a non-empty RACNDATK.
    xbase::Date dur = date;
    if (field::has(racns_, "RACNDATK") && !field::date(racns_, "RACNDATK").empty())
        dur = field::date(racns_, "RACNDATK");
    return ranges.document.contains(date) && ranges.dur.contains(dur) &&
           ranges.numberIn(field::padded(racns_, "racnctrl")) &&
           !ignoredTaxNumber(text(racns_, "RACNDAVS"));
}

// Drops a conversion record whose service invoice is gone or now another invoice. True when
// the invoice still counts as transferred.
bool IssuedInvoiceImport::transferredBefore(const std::string& looked) {
    ConversionTable& konv = ctx_.data.conversion();
    const auto dest = konv.find("RACN", looked);
    if (!dest)
        return false;
    xbase::DbfTable& k = konv.table().table();
    // When the destination number is found, h is left on that invoice for the comparisons below.
    const bool exists = inBooks(*dest);
    if (exists) {
        const xbase::DbfTable& h = racn_.table();
        // The books hold the cost centre this import writes for the client's invoice, which
        // the settings may clear or replace; an invoice written before those settings changed
        // may still hold the client's own.
        const bool sameCentre = holdsText(h, "RACNSTRM", costCentre()) ||
                                holdsText(h, "RACNSTRM", text(racns_, "RACNSTRM"));
        // The date must also match; a different cost centre or date means the invoice in the books
        // is not the one transferred.
        const bool same =
            sameCentre && field::date(h, "RACNDATU") == field::date(racns_, "RACNDATU");
        if (same)
            return true;
        ctx_.error("NAPAKA! Račun s številko " + looked +
                   " je že bil prenesen v SELUN, vrendar je bil naknadno pobrisan, "
                   "namesto njega pa kreiran nov račun.");
    }
    // The document is started before the stale conversion record is deleted and committed. This
    // path serves both an invoice that is gone and one that was replaced, and returning false lets
    // the invoice be transferred again.
    batches_.startDocument();
    k.deleteRecord();
    k.commit();
    return false;
}

std::optional<std::string> IssuedInvoiceImport::newNumber(const std::string& looked) {
    const std::string source = text(racns_, "racnctrl");
    // The number kept is the source number, shifted by the run's difference when R_DIFERENCA
    // applies. Whether it is free is judged by `looked`, not by this number.
    std::string number = source;
    if (differenceApplies("R_DIFERENCA"))
        number = shiftNumber(source, ctx_.run.numberDifference);
    if (!inBooks(looked))
        return number;
    // The number is taken: the next free one of its year.
    xbase::DbfTable& h = racn_.table();
    // The year is the first two characters of the looked-for number: for "24000123" the scope
    // covers the "24" numbers, and goBottom() reaches the highest of them.
    const std::string year = looked.substr(0, 2);
    h.setScope(year, year);
    h.goBottom();
    // When the year has no invoices in the books, an empty text is passed to successorNumber().
    const std::string highest = h.eof() ? std::string() : field::padded(h, "racnctrl");
    h.clearScope();
    try {
        return successorNumber(highest);
    } catch (const NumberError& e) {
        // The error is logged and an empty result is returned, so add() skips the invoice and
        // writes nothing.
        ctx_.error("NAPAKA! Račun s številko " + looked + ": " + e.what());
        return std::nullopt;
    }
}

// The cost centre the books get for the current client invoice: the fixed one of the settings,
// else the client's own when cost centres are carried over, else none.
std::string IssuedInvoiceImport::costCentre() const {
    const std::string& fixed = s_.text("R_RACNSTRM");
    if (!fixed.empty())
        return fixed;
    // A fixed centre in R_RACNSTRM wins even when RR_STRM is off.
    return s_.flag("RR_STRM") ? text(racns_, "RACNSTRM") : std::string();
}

void IssuedInvoiceImport::resolvePartners() {
    xbase::DbfTable& p = popas_.table();
    popas_.setOrder(std::size_t{1});
    // The helper reads the name, short name and first registration number from POPA's current
    // record, so every call must follow the seek of its code.
    const auto resolveFromPopas = [&](const std::string& code, const std::string& davs,
                                      const std::string& davp) {
        return partners_.checkpopa(code, davs, davp, text(p, "popakrnz"), text(p, "popanazi"),
                                   text(p, "popamat1"));
    };
    const std::string popn = text(racns_, "racnpopn");
    // With RR_NADR set and a superior partner named on the invoice, the superior partner becomes
    // the invoice's partner and no separate superior code is kept. Its POPA record stays current
    // for writeHeader() to copy the address from.
    superiorRecipient_ = s_.flag("RR_NADR") && !trimBlanks(popn).empty();
    if (superiorRecipient_) {
        p.seek(popn);
        partnerCode_ = resolveFromPopas(popn, text(p, "popadavs"), text(p, "popadavp"));
        superiorCode_.clear();
        return;
    }
    p.seek(popn);
    superiorCode_ = resolveFromPopas(popn, text(p, "popadavs"), text(p, "popadavp"));
    const std::string popa = text(racns_, "racnpopa");
    p.seek(popa);
    // The partner's tax numbers come from the invoice, while its other data comes from its POPA
    // record.
    partnerCode_ = resolveFromPopas(popa, text(racns_, "racndavs"), text(racns_, "racndavp"));
}

void IssuedInvoiceImport::writeLabel(xbase::DbfTable& h, const std::string& number) {
    const std::string source = text(racns_, "racnctrl");
    const std::string prefix =
        ctx_.run.transferMark.empty() ? std::string() : ctx_.run.transferMark + "-";
    const std::string vdok = text(h, "RACNVDOK");
    if (field::has(h, "RACNNGTX")) {
        const std::string ngtr = text(h, "RACNNGTR");
        if (text(h, "RACNDOKU").empty() && !trimBlanks(ngtr).empty()) {
            const std::string ngtp = text(h, "RACNNGTP");
            // For example, mark "K", NGTP "A", NGTO "B1" and NGTR "0042" give "K-A-B1-42"; without
            // NGTP the label is "K-B1-42".
            field::setText(h, "RACNDOKU",
                           prefix + (ngtp.empty() ? std::string() : ngtp + "-") +
                               text(h, "RACNNGTO") + "-" + integerText(ngtr));
        } else if (text(h, "RACNDOKU").empty() && number != source) {
            field::setText(h, "RACNDOKU", prefix + vdok + " " + displayNumber(number));
        }
        // These fields are blanked whichever branch was taken.
        for (const char* name : {"RACNNGTP", "RACNNGTO", "RACNNGTR", "RACNNGTX"})
            field::setText(h, name, "");
    } else if (number != source) {
        // Without RACNNGTX the label is overwritten even when one was copied from the source.
        field::setText(h, "RACNDOKU", vdok + " " + displayNumber(number));
    }
}

void IssuedInvoiceImport::writeTransactionTypes(xbase::DbfTable& h) {
    const ConversionCaches& caches = ctx_.data.caches();
    static const char* const kFields[] = {"racnvrpr", "racnvrpq", "racnvrps", "racnvrpa"};
    if (!s_.flag("RR_NIVP")) {
        for (const char* name : kFields) {
            const std::string own = text(h, name);
            if (!own.empty())
                field::setText(h, name, cnvvp(caches, own));
        }
        return;
    }
    static const char* const kRows[] = {"RR_VPR", "RR_VPT", "RR_VPS", "RR_VPA"};
    const std::string kddv = text(racns_, "RACNKDDV");
    // The invoice counts as foreign when RACNKDDV is a non-empty substring of "EI", such as "E" or
    // "I".
    const bool foreign = !kddv.empty() && std::string_view("EI").find(kddv) != std::string::npos;
    const bool cash = !trimBlanks(text(racns_, "RACNGZOI")).empty();
    const bool takings = text(racns_, "RACNVDOK") == "RI";
    // Cash takes precedence over takings.
    const std::string column = cash ? "G" : takings ? "I" : "";
    for (std::size_t i = 0; i < 4; ++i) {
        // For example, a cash foreign invoice looks up "RR_VPRG_T", "RR_VPTG_T" and so on.
        const std::string key = std::string(kRows[i]) + column + (foreign ? "_T" : "");
        const std::string& preset = ctx_.company.settings.transactionType(key);
        if (!preset.empty())
            field::setText(h, kFields[i], preset);
        else
            field::setText(h, kFields[i], cnvvp(caches, text(h, kFields[i])));
    }
}

void IssuedInvoiceImport::writeHeader(const std::string& number) {
    xbase::DbfTable& h = racn_.table();
    h.append();
    // All source fields are copied first, and the lines below override them.
    ctx_.copier.copy(racns_, h);
    field::setText(h, "RACNCTRL", number);
    if (superiorRecipient_) {
        const xbase::DbfTable& p = popas_.table();
        const bool twoLines = !text(p, "popanaz2").empty();
        // A second name line in POPA means the name is split across POPANAZ1 and POPANAZ2.
        field::setText(h, "RACNNAZI", twoLines ? text(p, "POPANAZ1") : text(p, "POPANAZI"));
        field::setText(h, "RACNNAZ2", twoLines ? text(p, "POPANAZ2") : "");
        for (const auto& [to, from] :
             {std::pair{"racnkraj", "POPAKRAJ"}, std::pair{"racnpost", "POPAPOST"},
              std::pair{"racnulca", "POPAULCA"}, std::pair{"racndavs", "POPADAVS"},
              std::pair{"racndavp", "POPADAVP"}}) {
            field::setText(h, to, text(p, from));
        }
        field::setText(h, "RACNPOPN", "");
    } else {
        field::setText(h, "RACNPOPN", superiorCode_);
    }
    if (!text(h, "RACNGZOI").empty()) {
        // A cash invoice is labelled from its fiscal data. Because this happens before
        // writeLabel(), writeLabel() no longer fills RACNDOKU in its RACNNGTX branch.
        field::setText(h, "RACNDOKU",
                       text(h, "RACNGLOK") + "-" + text(h, "racngpms") + "-" +
                           std::to_string(static_cast<long long>(field::number(h, "RACNGSIF"))));
    }
    writeLabel(h, number);
    if (text(h, "RACNGEOR").empty() && !s_.flag("RR_DPR"))
        field::setText(h, "RACNGEOR", "X");
    field::setText(h, "RACNSTRM", costCentre());
    // The fiscal fields are cleared only after they have been used for the label above.
    if (!s_.flag("RR_ZOI")) {
        for (const char* name : kFiscalTexts)
            field::setText(h, name, "");
        for (const char* name : kFiscalDates)
            field::setDate(h, name, xbase::Date());
        field::setNumber(h, "RACNGSIF", 0);
        field::setNumber(h, "RACNGCOP", 0);
    }
    field::setText(h, "racnctrl", number);
    // Used as the fallback when neither the fiscal data nor writeLabel() set a label.
    if (text(h, "racndoku").empty())
        field::setText(h, "racndoku", invoiceLabel(text(racns_, "racnctrl")));
    field::setText(h, "racnpopa", partnerCode_);
    // Only a partner this invoice resolved to gives its data: an invoice without a partner
    // code keeps the buyer it names.
    const bool resolved = !trimBlanks(partnerCode_).empty() &&
                          !(ctx_.tirena.popanazi.empty() && ctx_.tirena.popadavs.empty());
    // The partner's data replaces the invoice's only when the copied invoice has a tax number and
    // is not of type RI.
    if (resolved && !trimBlanks(text(h, "racndavs")).empty() && text(h, "RACNVDOK") != "RI") {
        const PartnerRecord& r = ctx_.tirena;
        const bool twoLines = !trimBlanks(r.popanaz1).empty();
        field::setText(h, "racnnazi", twoLines ? r.popanaz1 : r.popanazi);
        field::setText(h, "racnnaz2", twoLines ? r.popanaz2 : "");
        field::setText(h, "racnkraj", r.popakraj);
        field::setText(h, "racnpost", r.popapost);
        field::setText(h, "racnulca", r.popaulca);
        field::setText(h, "racndavs", r.popadavs);
        field::setText(h, "racndavp", r.popadavp);
    }
    const bool paidOnDate = field::date(h, "RACNDATP") == field::date(h, "RACNDATU");
    // When the payment date equals the invoice date, payment data is cleared unless RR_GOTO is
    // set; for any other payment date it is cleared unless RR_NEBRISIPLACILA is set.
    if ((paidOnDate && !s_.flag("RR_GOTO")) || (!paidOnDate && !s_.flag("RR_NEBRISIPLACILA"))) {
        field::setDate(h, "racndatp", xbase::Date());
        field::setDate(h, "racndatz", xbase::Date());
        field::setNumber(h, "racnznep", 0);
        field::setNumber(h, "racnznez", 0);
    }
    field::setDate(h, "racnsyxd", ctx_.today);
    field::setText(h, "racnsyxt", ctx_.now());
    field::setNumber(h, "racnknji", 99999);
    field::setText(h, "racnazur", "0");
    for (const char* name :
         {"racntdd1", "racntdd2", "racntdd3", "racntdd4", "racntdd5", "racntdd6"}) {
        // Each of the six tariff fields is converted only when the table has it.
        if (field::has(h, name))
            field::setText(h, name, vat_.cnvddv(text(h, name)));
    }
    writeTransactionTypes(h);
    // The document type is converted last: writeLabel() and writeTransactionTypes() read it
    // unconverted.
    field::setText(h, "racnvdok", cnvvd(ctx_.data.caches(), text(h, "racnvdok")));
    field::setText(h, "racnmkvo", "*");
    h.post();
}

// fieldPos() gives 0 for a field the table lacks. put() then skips that field, and get() reads it
// as empty.
IssuedInvoiceImport::LineFields::LineFields(const xbase::DbfTable& lines,
                                            const xbase::DbfTable& racp)
    : mate(lines.fieldPos("racpmate")),
      davk(lines.fieldPos("racpdavk")),
      vrpr(lines.fieldPos("racpvrpr")),
      vdok(lines.fieldPos("racpvdok")),
      toCtrl(racp.fieldPos("racpctrl")),
      toMate(racp.fieldPos("racpmate")),
      toDavo(racp.fieldPos("racpdavo")),
      toDavk(racp.fieldPos("racpdavk")),
      toPopa(racp.fieldPos("racppopa")),
      toSyxd(racp.fieldPos("racpsyxd")),
      toSyxt(racp.fieldPos("racpsyxt")),
      toVrpr(racp.fieldPos("racpvrpr")),
      toVdok(racp.fieldPos("racpvdok")) {}

void IssuedInvoiceImport::writeLines(const std::string& number) {
    xbase::DbfTable& lines = racps_.table();
    if (!lineFields_)
        lineFields_.emplace(lines, racp_);
    const LineFields& f = *lineFields_;
    // Field number 0: a field the table lacks, read as empty and never written.
    const auto get = [&](int pos) { return pos == 0 ? std::string() : lines.getText(pos); };
    const auto put = [&](int pos, std::string_view value) {
        if (pos != 0)
            racp_.setText(pos, value);
    };
    // The scope holds the source lines whose key is the padded source invoice number.
    const std::string source = field::padded(racns_, "racnctrl");
    racps_.setOrder(std::size_t{1});
    lines.setScope(source, source);
    const ConversionCaches& caches = ctx_.data.caches();
    const std::string now = ctx_.now();  // the lines of one invoice are written together
    for (lines.goTop(); !lines.eof(); lines.next()) {
        racp_.append();
        // Each source line is appended and copied whole; only the fields below are rewritten.
        ctx_.copier.copy(lines, racp_);
        const std::string material = trimBlanks(get(f.mate));
        const std::string tariff = get(f.davk);
        const std::string vatTariff = vat_.cnvddv(tariff);
        put(f.toCtrl, number);
        // The comparison is on text: "9990" and "A1" are both above "9980" and are converted as
        // tariffs, while "120" is converted as a material with its tariff.
        put(f.toMate, material > "9980" ? vat_.cnvddv(material) : vat_.cnvmate(material, tariff));
        put(f.toDavo, vatTariff);
        put(f.toDavk, vatTariff);
        put(f.toPopa, partnerCode_);
        // The date is set directly, as put() writes only text.
        if (f.toSyxd != 0)
            racp_.setDate(f.toSyxd, ctx_.today);
        put(f.toSyxt, now);
        put(f.toVrpr, cnvvp(caches, get(f.vrpr)));
        put(f.toVdok, cnvvd(caches, get(f.vdok)));
        racp_.post();
    }
    // The scope is cleared so the source lines table is left unlimited for other users.
    lines.clearScope();
}

std::string IssuedInvoiceImport::conversionKey(long long difference) {
    const std::string source = trimBlanks(text(racns_, "racnctrl"));
    // Builds the key from the trimmed source number, shifted only when the difference applies.
    return differenceApplies("R_DIFERENCA", true, difference) ? shiftNumber(source, difference)
                                                              : source;
}

// The client's own null number, whatever the difference makes of it.
bool IssuedInvoiceImport::nullNumber(const std::string&) {
    // Checks the trimmed source number, not the key it is passed.
    return trimBlanks(text(racns_, "racnctrl")) == "000000";
}

std::optional<DocumentImport::Added> IssuedInvoiceImport::add(const std::string& key) {
    // No number means the invoice is skipped without writing to the books.
    const std::optional<std::string> number = newNumber(key);
    if (!number)
        return std::nullopt;
    resolvePartners();
    writeHeader(*number);
    writeLines(*number);
    // The number and date come from the header that writeHeader() has just posted.
    return Added{*number, field::date(racn_.table(), "racndatu")};
}

SelectionWindow IssuedInvoiceImport::selection() {
    ctx_.checkpoint("DODAJRACN");
    ctx_.checkpoint("DODAJRACN 1");
    ctx_.checkpoint("DODAJRACN 1a");
    // Checkpoint "DODAJRACN 1b" is passed only when the window has no last number, and "DODAJRACN
    // 2b" is passed a second time when it has one.
    SelectionWindow window = issuedInvoiceSelection(ctx_);
    if (window.lastNumber.empty())
        ctx_.checkpoint("DODAJRACN 1b");
    ctx_.checkpoint("DODAJRACN 1c");
    for (const char* step : {"DODAJRACN 2", "DODAJRACN 2a", "DODAJRACN 2b", "DODAJRACN 2c",
                             "DODAJRACN 2d", "DODAJRACN 2e", "DODAJRACN 2f"}) {
        ctx_.checkpoint(step);
    }
    if (!window.lastNumber.empty())
        ctx_.checkpoint("DODAJRACN 2b");
    ctx_.checkpoint("DODAJRACN 3");
    return window;
}

}  // namespace

void dodajracn(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches) {
    // A temporary object runs the whole import, so the cached line fields last only for this call.
    IssuedInvoiceImport(ctx, partners, vat, batches).run();
}

}  // namespace kvo
