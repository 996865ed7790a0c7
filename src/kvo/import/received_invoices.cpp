/*
 * Carries the client's received invoices from the source STRO into the books' STRO, one document
 * per invoice, by filling in the hooks of DocumentImport that run() works through. prepare() sets
 * up the internal numbering when K_STRO is on, and selection() fills the window from the last
 * transfer. selected() filters the current source record by its dates, its number, its partner and
 * its document type. add() takes a number, resolves the partner and writes the books' record.
 * Every hook reads the invoice under the stros_ cursor, and ReceivedTexts carries each invoice's
 * text and renames the texts that name it.
 */
#include "kvo/import/received_invoices.h"

#include <memory>

#include "kvo/app/routines.h"
#include "kvo/import/client_document_list.h"
#include "kvo/import/document_import.h"
#include "kvo/import/received_numbering.h"
#include "kvo/import/received_texts.h"
#include "kvo/import/selection.h"
#include "kvo/store/fields.h"
#include "kvo/store/numbering.h"
#include "kvo/store/posting_checks.h"

namespace kvo {

namespace {

using field::text;

// Empties a field whatever its type: a date, an amount or a text.
void clearField(xbase::DbfTable& t, std::string_view name) {
    // A position of 0 means the table has no such field, and the call then leaves the record
    // alone.
    const int pos = t.fieldPos(name);
    if (pos == 0)
        return;
    // These are dBase type letters: 'D' is a date, and 'N', 'F' and 'I' are numeric. Every other
    // type, such as character or memo, is emptied as text.
    switch (t.fieldType(pos)) {
        case 'D':
            t.setDate(pos, xbase::Date());
            break;
        case 'N':
        case 'F':
        case 'I':
            t.setNumber(pos, 0);
            break;
        default:
            t.setText(pos, "");
    }
}

// An empty date passes its range whatever the window holds.
bool passes(const Bounds& range, xbase::Date d) {
    return d.empty() || range.contains(d);
}

class ReceivedInvoiceImport final : public DocumentImport {
  public:
    // stros_ is the base's sourceTable_, so the base moving its cursor moves the invoice that
    // every hook reads. texts_ gets the run's number difference only when S_DIFERENCA applies, so
    // text keys shift the same way invoice keys do.
    ReceivedInvoiceImport(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
                          DocumentBatches& batches)
        : DocumentImport(
              ctx, batches, ctx.source.table(SourceTable::Stro),
              {"STRO", "Prenos prejetih faktur", "Dodan prejeti račun številka ", kCostsAdded, ""}),
          partners_(partners),
          vat_(vat),
          stros_(sourceTable_),
          popas_(ctx.source.table(SourceTable::Popa)),
          stro_(ctx.data.table(BookTable::Stro)),
          texts_(ctx, differenceApplies("S_DIFERENCA") ? ctx.run.numberDifference : 0) {}

  private:
    bool prepare() override;
    SelectionWindow selection() override;
    void selectionAccepted() override {
        // The texts are held here, before any invoice is added, so that texts an earlier import
        // left naming a later invoice are known before that invoice is converted.
        ctx_.checkpoint("DODAJSTRO 4");
        texts_.holdFromEarlierImports();
    }
    bool selected(const SelectedRanges& ranges) override;
    std::string conversionKey(long long difference) override;
    bool inBooks(const std::string& number) override;
    // With K_STRO on, duplicates are not refused: each added invoice gets a number that usable()
    // has checked the books do not hold.
    bool duplicatesRefused() override { return !s_.flag("K_STRO"); }
    std::string duplicateLine(const std::string&) override {
        return "NAPAKA! Prejeti račun številka " + text(stros_, "STROCTRL") + " že obstaja.";
    }
    // The date is read from the books' record, the one write() has just posted.
    xbase::Date bookedDate() override { return field::date(stro_.table(), "STRODATU"); }
    std::optional<Added> add(const std::string& key) override;
    // An invoice's text goes with it, in its group, after its conversion entry (the text may
    // name the invoice's own number): a run stopped anywhere leaves no invoice that counts as
    // transferred without its text.
    void converted(const Added& added) override {
        texts_.carry(field::padded(stros_, "STROCTRL"), added.number);
    }
    // Texts that named this invoice before it had a number in the books get it in its group,
    // so they change together with its conversion entry.
    void recorded(const std::string& key, const std::string& number) override {
        texts_.converted(key, number);
    }
    std::vector<TotalsPart> totalsParts() override {
        // The totals sum STROZNES over the books' STRO, with no source table to compare against.
        return {{std::nullopt, BookTable::Stro, AmountFields::sums({"STROZNES"})}};
    }

    bool ignoredPartner();
    std::optional<std::string> newNumber();
    std::string resolvePartner();
    void write(const std::string& number, const std::string& partner);
    void clearPayment(xbase::DbfTable& t);

    PartnerResolver& partners_;
    VatMaterials& vat_;
    xbase::DbfTable& stros_;
    xbase::IndexedTable& popas_;
    xbase::IndexedTable& stro_;
    ReceivedTexts texts_;
    std::unique_ptr<InternalNumbering> numbering_;  // with `K_STRO` on
};

bool ReceivedInvoiceImport::prepare() {
    ctx_.checkpoint("DODAJSTRO");
    // Without K_STRO, the client's numbers are used, so there is no range to check.
    if (!s_.flag("K_STRO"))
        return true;
    const std::string low = trimBlanks(s_.text("S_ODST"));
    const std::string high = trimBlanks(s_.text("S_DOST"));
    // A bad range stops the received invoices: the message is shown, and it is also put in the
    // error list.
    if (const std::optional<std::string> bad = badSerialRange(low, high)) {
        ctx_.ui.message("", *bad, MessageKind::Error);
        ctx_.error(*bad);
        return false;
    }
    // With a difference in force, InternalNumbering ignores the S_ODST and S_DOST serials.
    const std::string difference =
        differenceApplies("S_DIFERENCA") ? trimBlanks(ctx_.run.differenceText) : std::string();
    numbering_ = std::make_unique<InternalNumbering>(stro_, leto2(s_.integer("PoslovnoLeto")), low,
                                                     high, difference);
    return true;
}

SelectionWindow ReceivedInvoiceImport::selection() {
    ctx_.checkpoint("DODAJSTRO 1");
    SelectionWindow w;
    w.caption = "Dodatna selekcija prenosa prejetih faktur";
    w.vrsta = 2;
    w.clientDocumentsButton = true;
    w.receiptPanel = true;
    w.postingPanel = true;
    w.durPanel = false;
    w.clientDocuments = [&source = ctx_.source] { return clientDocumentList(source, 2); };
    std::optional<LastTransferred> last;
    // The last transfer is looked up only when c_ID is empty; otherwise the window opens without
    // it.
    if (s_.text("c_ID").empty())
        last = lastTransferred(ctx_, "STRO");
    w.receipt.to = ctx_.today;
    if (last) {
        w.lastNumber = last->number;
        w.lastDate = last->date;
        // Both the posting window and the receipt window start on the day after the last
        // transferred invoice and end today.
        w.posting = {last->date.addDays(1), ctx_.today};
        w.receipt.from = last->date.addDays(1);
    } else if (s_.integer("PoslovnoLeto") == 0) {
        w.toNumber = "??????";
    }
    ctx_.checkpoint("DODAJSTRO 3");
    return w;
}

bool ReceivedInvoiceImport::ignoredPartner() {
    const std::string code = text(stros_, "STROPOPA");
    if (!s_.flag("l_IgnoreDS") || code.empty())
        return false;
    // The partner is looked up on order 1 by its code. A code that is not found is not ignored.
    popas_.setOrder(std::size_t{1});
    xbase::DbfTable& p = popas_.table();
    return p.seek(code) && ignoredTaxNumber(text(p, "POPADAVS"));
}

bool ReceivedInvoiceImport::selected(const SelectedRanges& ranges) {
    const bool ignored = ignoredPartner();
    // Unlike the other three dates, an empty document date gets no pass, because it is checked
    // with contains() and not with passes().
    if (!ranges.document.contains(field::date(stros_, "STRODATD")) ||
        !passes(ranges.posting, field::date(stros_, "STRODATU")) ||
        !passes(ranges.vat, field::date(stros_, "STRODATF")) ||
        !passes(ranges.receipt, field::date(stros_, "STRODATE")) ||
        !ranges.numberIn(field::padded(stros_, "STROCTRL"))) {
        return false;
    }
    const std::string vdok = text(stros_, "STROVDOK");
    if (!jeprenosvd(ctx_.data.caches(), vdok) || ignored)
        return false;
    // When Vstr is not open, no posting-state check is made.
    return !ctx_.source.isOpen(SourceTable::Vstr) ||
           prenosneknjizenihs(ctx_.source.table(SourceTable::Vstr), ctx_.run.persfozn, vdok,
                              s_.flag("SS_NEKNJIZENI"));
}

std::string ReceivedInvoiceImport::conversionKey(long long difference) {
    const std::string source = trimBlanks(text(stros_, "STROCTRL"));
    // Without a shift, the key is the field as read, with no trimming; only the shifted key is
    // formed from the trimmed number.
    return differenceApplies("S_DIFERENCA", false, difference) ? shiftNumber(source, difference)
                                                               : text(stros_, "STROCTRL");
}

bool ReceivedInvoiceImport::inBooks(const std::string& number) {
    // Order 1 of the books' STRO is the document number, so the seek finds an exact number.
    stro_.setOrder(std::size_t{1});
    return stro_.table().seek(number);
}

// The number the invoice gets, or nothing (with the reason in the error list) when the
// service's numbering has no free number for it.
std::optional<std::string> ReceivedInvoiceImport::newNumber() {
    const std::string source = text(stros_, "STROCTRL");
    // Without numbering, the invoice keeps the client's number, shifted by the run's difference
    // only when S_DIFERENCA applies.
    if (!numbering_) {
        if (!differenceApplies("S_DIFERENCA"))
            return source;
        const std::string shifted = shiftNumber(source, ctx_.run.numberDifference);
        // A shift that leaves the number unchanged is reported, but the invoice is still added
        // under that number.
        if (shifted == source) {
            ctx_.ui.message("", "Napaka: ne morem dodati diference računu (" + source + ").",
                            MessageKind::Plain);
        }
        return shifted;
    }
    const InternalNumbering::Next next = numbering_->next();
    // The numbering's message is shown even when a number was formed.
    if (!next.message.empty())
        ctx_.ui.message("", next.message, MessageKind::Plain);
    // A number the books hold already, or one beyond the range, would put two invoices under
    // one number.
    if (!numbering_->usable(next.number)) {
        ctx_.error("NAPAKA! Prejeti račun številka " + source +
                   " ni prenesen: v območju številčenja prejetih računov ni proste številke" +
                   (next.number.empty() ? std::string() : " (" + next.number + ")") + ".");
        return std::nullopt;
    }
    return next.number;
}

std::string ReceivedInvoiceImport::resolvePartner() {
    const std::string code = text(stros_, "STROPOPA");
    popas_.setOrder(std::size_t{1});
    xbase::DbfTable& p = popas_.table();
    p.seek(code);  // not found: at the end, every field blank
    // The code that checkpopa returns is what write() puts into STROPOPA.
    return partners_.checkpopa(code, text(p, "POPADAVS"), text(p, "POPADAVP"), text(p, "POPAKRNZ"),
                               text(p, "POPANAZI"), text(p, "POPAMAT1"));
}

// Paid on the document date: kept with SS_NEBRISIPLACILA; paid on another date: with SS_GOTO.
void ReceivedInvoiceImport::clearPayment(xbase::DbfTable& t) {
    const bool sameDay = field::date(t, "STRODATP") == field::date(t, "STRODATU");
    if ((sameDay && !s_.flag("SS_NEBRISIPLACILA")) || (!sameDay && !s_.flag("SS_GOTO"))) {
        // clearField empties each field by its type and skips any field the table lacks.
        for (const char* name : {"STRODATP", "STROZNEP", "STROZNEZ"})
            clearField(t, name);
    }
}

void ReceivedInvoiceImport::write(const std::string& number, const std::string& partner) {
    xbase::DbfTable& t = stro_.table();
    t.append();
    // The whole source record is copied first, so each setter after it overrides the client's
    // value.
    ctx_.copier.copy(stros_, t);
    field::setText(t, "STROCTRL", number);
    field::setText(t, "STROPOPA", partner);
    clearPayment(t);
    field::setDate(t, "STROSYXD", ctx_.today);
    field::setText(t, "STROSYXT", ctx_.now());
    field::setNumber(t, "STROKNJI", 99999);
    field::setText(t, "STROAZUR", "0");
    field::setText(t, "STROVDOK", "");
    field::setText(t, "STROOBLI", "");
    // STROSTRM is overwritten only when S_STROSTRM is set; otherwise the copied value stays.
    if (!s_.text("S_STROSTRM").empty())
        field::setText(t, "STROSTRM", s_.text("S_STROSTRM"));
    const ConversionCaches& caches = ctx_.data.caches();
    // Tariff fields STROTDD1 to STROTDD9 go through cnvddv, and type fields STROVRS1 to STROVRS9
    // go through cnvvp. Only the fields the table has are converted.
    for (char i = '1'; i <= '9'; ++i) {
        const std::string tariff = std::string("STROTDD") + i;
        if (field::has(t, tariff))
            field::setText(t, tariff, vat_.cnvddv(text(t, tariff)));
        const std::string type = std::string("STROVRS") + i;
        if (field::has(t, type))
            field::setText(t, type, cnvvp(caches, text(t, type)));
    }
    field::setText(t, "STROMKVO", "*");
    t.post();
}

std::optional<DocumentImport::Added> ReceivedInvoiceImport::add(const std::string&) {
    const std::optional<std::string> number = newNumber();
    // When no number is free, nothing is written and the partner is not resolved.
    if (!number)
        return std::nullopt;
    const std::string partner = resolvePartner();
    write(*number, partner);
    // The date is STRODATU of the record just posted, the same one bookedDate() reads.
    return Added{*number, field::date(stro_.table(), "STRODATU")};
}

}  // namespace

void dodajstro(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches) {
    // The importer lives only for this one run.
    ReceivedInvoiceImport(ctx, partners, vat, batches).run();
}

}  // namespace kvo
