/*
 * Imports the client's PRAC documents of one kind into the company's books through the shared
 * `DocumentImport` procedure. A `PracKind` gives everything that differs between pro-forma
 * invoices, delivery notes and stock transfers. The base's `run` calls the overrides: `selected`
 * filters the source headers, `conversionKey` and `inBooks` give the company's number and the
 * duplicate test, and `add` writes one document. `add` resolves the partner first, because
 * `writeHeader` reads the partner record that `checkpopa` leaves in the context; it then copies
 * the header and its items and, for stock transfers, the excise records. `totalsParts` and
 * `linesKey` tell the base which amounts make up the totals and how a document's lines are keyed.
 */
#include "kvo/import/prac_documents.h"

#include "kvo/app/routines.h"
#include "kvo/import/document_import.h"
#include "kvo/import/excise_records.h"
#include "kvo/store/fields.h"
#include "kvo/store/numbering.h"

namespace kvo {

namespace {

using field::text;

// What sets one kind of PRAC document apart; everything else is the same procedure.
struct PracKind {
    const char* mark;        // PRACOZNA, PRAPOZNA and the first character of the books' keys
    const char* conversion;  // KVOCTRL of the entries written and of the transferred test
    const char* history;     // KVOCTRL whose last entry fills the selection window
    const char* caption;     // of the selection window
    const char* logHeader;
    const char* addedLine;
    const char* duplicate;       // the error line before the number
    const char* differenceFlag;  // the setting that lets the location's difference apply
    Counter counter;
    // What follows a new document's items (client number, company number), or nothing.
    void (*afterItems)(ImportContext&, std::string_view, std::string_view);
};

constexpr PracKind kProForma{
    .mark = "P",
    .conversion = "PRED",
    .history = "PRED",
    .caption = "Dodatna selekcija prenosa izdanih predračunov",
    .logHeader = "Prenos izdanih predračunov",
    .addedLine = "Dodan predračun številka ",
    .duplicate = "NAPAKA! Predračun s številko ",
    .differenceFlag = "P_DIFERENCA",
    .counter = kProFormaAdded,
    .afterItems = nullptr,
};
constexpr PracKind kDeliveryNotes{
    .mark = "D",
    .conversion = "DOBA",
    .history = "DOBA",
    .caption = "Dodatna selekcija prenosa izdanih dobavnic",
    .logHeader = "Prenos izdanih dobavnic",
    .addedLine = "Dodana dobavnica številka ",
    .duplicate = "NAPAKA! Dobavnica s številko ",
    .differenceFlag = "D_DIFERENCA",
    .counter = kDeliveryNotesAdded,
    .afterItems = nullptr,
};
constexpr PracKind kStockTransfers{
    .mark = "S",
    .conversion = "PRES",
    // Nothing writes "TROS" entries: the window opens without a last document.
    .history = "TROS",
    .caption = "Dodatna selekcija prenosa podatkov o trošarini",
    .logHeader = "Prenos podatkov o preskladiščenju",
    .addedLine = "Dodano preskladiščenje številka ",
    .duplicate = "NAPAKA! Preskladiščenje s številko ",
    .differenceFlag = "P_DIFERENCA",
    .counter = kExciseAdded,
    .afterItems = copyExciseRecords,
};

// A document number as the six-character field holds it.
std::string fieldWidth(std::string number) {
    // Truncates or pads to six characters: "123" becomes "123   ", so the kind's mark plus this
    // matches a key in the books.
    number.resize(6, ' ');
    return number;
}

class PracImport final : public DocumentImport {
  public:
    PracImport(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches, const PracKind& kind)
        : DocumentImport(
              ctx, batches, ctx.source.table(SourceTable::Prac),
              {kind.conversion, kind.logHeader, kind.addedLine, kind.counter, kind.mark}),
          k_(kind),
          partners_(partners),
          vat_(vat),
          pracs_(sourceTable_),
          praps_(ctx.source.table(SourceTable::Prap)),
          popas_(ctx.source.table(SourceTable::Popa)),
          prac_(ctx.data.table(BookTable::Prac)),
          prap_(ctx.data.table(BookTable::Prap).table()) {}

  private:
    SelectionWindow selection() override { return kindSelection(k_.caption, k_.history); }
    bool selected(const SelectedRanges& ranges) override;
    std::string conversionKey(long long difference) override;
    bool inBooks(const std::string& number) override;
    std::string duplicateLine(const std::string& key) override {
        return k_.duplicate + key + " že obstaja.";
    }
    xbase::Date bookedDate() override { return field::date(prac_.table(), "PRACDATU"); }
    std::optional<Added> add(const std::string& key) override;
    std::vector<TotalsPart> totalsParts() override;
    std::string linesKey(SourceTable lines) override;

    std::string resolvePartner();
    void writeHeader(const std::string& key, const std::string& partner);
    void writeItems(const std::string& key, const std::string& partner);

    const PracKind& k_;
    PartnerResolver& partners_;
    VatMaterials& vat_;
    // `pracs_` is the source header table the import walks; `praps_` and `popas_` are sought by
    // the client's number and partner code; `prac_` and `prap_` receive the copies.
    xbase::DbfTable& pracs_;
    xbase::IndexedTable& praps_;
    xbase::IndexedTable& popas_;
    xbase::IndexedTable& prac_;
    xbase::DbfTable& prap_;
};

// A header is taken when its date is in the document range, its padded number is in the number
// range, and its tax number is not one the company ignores; all three tests read the source's
// current record.
bool PracImport::selected(const SelectedRanges& ranges) {
    return ranges.document.contains(field::date(pracs_, "PRACDATU")) &&
           ranges.numberIn(field::padded(pracs_, "PRACCTRL")) &&
           !ignoredTaxNumber(text(pracs_, "PRACDAVS"));
}

// The client's number, shifted by a positive difference when the kind's setting allows; a
// number that is not an integer stays as it is.
std::string PracImport::conversionKey(long long difference) {
    // The number is trimmed, so the key carries no field padding; `inBooks` pads it again when it
    // seeks.
    const std::string number = trimBlanks(text(pracs_, "PRACCTRL"));
    return differenceApplies(k_.differenceFlag, true, difference) ? shiftNumber(number, difference)
                                                                  : number;
}

bool PracImport::inBooks(const std::string& number) {
    // Order 1 is sought with the mark plus the six-character number, e.g. delivery note "15" as
    // "D15    ".
    prac_.setOrder(std::size_t{1});
    return prac_.table().seek(k_.mark + fieldWidth(number));
}

std::string PracImport::resolvePartner() {
    // Places POPAS on the client's partner, which `checkpopa` and `dodajpopa` read as the current
    // record. The tax number and prefix passed are the document's own, not the partner's.
    popas_.setOrder(std::size_t{1});
    xbase::DbfTable& p = popas_.table();
    const std::string code = text(pracs_, "PRACPOPA");
    p.seek(code);
    return partners_.checkpopa(code, text(pracs_, "PRACDAVS"), text(pracs_, "PRACDAVP"),
                               text(p, "POPAKRNZ"), text(p, "POPANAZI"), text(p, "POPAMAT1"));
}

void PracImport::writeHeader(const std::string& key, const std::string& partner) {
    xbase::DbfTable& h = prac_.table();
    h.append();
    // Every field is copied first; only the fields set below differ from the client's header.
    ctx_.copier.copy(pracs_, h);
    field::setText(h, "PRACCTRL", key);
    field::setText(h, "PRACPOPA", partner);
    // The company's partner names the buyer only when this document resolved to one: a
    // document without a partner code keeps the buyer it names.
    const PartnerRecord& r = ctx_.tirena;
    const bool resolved =
        !trimBlanks(partner).empty() && !(r.popanazi.empty() && r.popadavs.empty());
    // Names are replaced only when the document has a tax number; without one, the client's buyer
    // text stays even when a partner was resolved.
    if (resolved && !trimBlanks(text(h, "PRACDAVS")).empty()) {
        // A partner with a second name line puts its two lines in PRACNAZI and PRACNAZ2; otherwise
        // popanazi goes to PRACNAZI and PRACNAZ2 is emptied.
        const bool twoLines = !trimBlanks(r.popanaz1).empty();
        field::setText(h, "PRACNAZI", twoLines ? r.popanaz1 : r.popanazi);
        field::setText(h, "PRACNAZ2", twoLines ? r.popanaz2 : "");
        field::setText(h, "PRACULCA", r.popaulca);
        field::setText(h, "PRACPOST", r.popapost);
        field::setText(h, "PRACKRAJ", r.popakraj);
    }
    field::setNumber(h, "PRACKNJI", 99999);
    field::setText(h, "PRACAZUR", "0");
    field::setText(h, "PRACMKVO", "*");
    h.post();
}

void PracImport::writeItems(const std::string& key, const std::string& partner) {
    xbase::DbfTable& items = praps_.table();
    // Items are found by the client's number, padded as its field holds it, not by the new key:
    // for kind "D" and client number "15", only items keyed "D" plus padded "15" are copied.
    const std::string scope = k_.mark + field::padded(pracs_, "PRACCTRL");
    praps_.setOrder(std::size_t{1});
    items.setScope(scope, scope);
    for (items.goTop(); !items.eof(); items.next()) {
        prap_.append();
        ctx_.copier.copy(items, prap_);
        field::setText(prap_, "PRAPCTRL", key);
        // Codes above 9980 stand for VAT tariffs; materials stay as the client wrote them.
        const std::string material = trimBlanks(text(items, "PRAPMATE"));
        // Compares as text after trimming: "9985" and "9990" are converted, while "0100" and "99"
        // are not.
        if (material > "9980")
            field::setText(prap_, "PRAPMATE", vat_.cnvddv(material));
        // The two tax-tariff fields of every item are converted, whatever the material.
        field::setText(prap_, "PRAPDAVO", vat_.cnvddv(text(prap_, "PRAPDAVO")));
        field::setText(prap_, "PRAPDAVK", vat_.cnvddv(text(prap_, "PRAPDAVK")));
        field::setText(prap_, "PRAPPOPA", partner);
        field::setDate(prap_, "PRAPSYXD", ctx_.today);
        field::setText(prap_, "PRAPSYXT", ctx_.now());
        field::setText(prap_, "PRAPVRPR", cnvvp(ctx_.data.caches(), text(items, "PRAPVRPR")));
        prap_.post();
    }
    // Clearing the scope leaves PRAPS whole for the next document.
    items.clearScope();
}

// The header's amount, the items per tariff and, for stock transfers, the excise records.
std::vector<TotalsPart> PracImport::totalsParts() {
    // The header amount is summed from PRACZNES; items are taken line by line from quantity, price
    // and tax tariff.
    std::vector<TotalsPart> parts{{std::nullopt, BookTable::Prac, AmountFields::sums({"PRACZNES"})},
                                  {SourceTable::Prap, BookTable::Prap,
                                   AmountFields::lines("PRAPKOLI", "PRAPCENA", "PRAPDAVK"), true}};
    // Compared as a function pointer: only the stock-transfer kind has `copyExciseRecords`.
    if (k_.afterItems == copyExciseRecords)
        parts.push_back({SourceTable::Trca, BookTable::Trca, AmountFields::sums({"TRCAZNES"})});
    return parts;
}

std::string PracImport::linesKey(SourceTable lines) {
    const std::string number = field::padded(pracs_, "PRACCTRL");
    // Excise lines are keyed with "S" and the number cut or padded to six characters; other lines
    // use the kind's mark and the number as padded to its field.
    return lines == SourceTable::Trca ? "S" + fieldWidth(number) : k_.mark + number;
}

std::optional<DocumentImport::Added> PracImport::add(const std::string& key) {
    // The partner is resolved first because `writeHeader` reads the partner record that
    // `checkpopa` fills.
    const std::string partner = resolvePartner();
    writeHeader(key, partner);
    // The date is read back from the header just posted, so it is the copied PRACDATU.
    const xbase::Date date = field::date(prac_.table(), "PRACDATU");
    writeItems(key, partner);
    if (k_.afterItems)
        k_.afterItems(ctx_, text(pracs_, "PRACCTRL"), key);
    return Added{key, date};
}

void importKind(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
                DocumentBatches& batches, const PracKind& kind) {
    // A temporary import object per call; its `run` handles every document of the kind.
    PracImport(ctx, partners, vat, batches, kind).run();
}

}  // namespace

void dodajpred(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches) {
    importKind(ctx, partners, vat, batches, kProForma);
}

void dodajdoba(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches) {
    importKind(ctx, partners, vat, batches, kDeliveryNotes);
}

void dodajtros(ImportContext& ctx, PartnerResolver& partners, VatMaterials& vat,
               DocumentBatches& batches) {
    importKind(ctx, partners, vat, batches, kStockTransfers);
}

}  // namespace kvo
