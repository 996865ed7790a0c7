#include "kvo/import/travel_orders.h"

#include "kvo/app/routines.h"
#include "kvo/import/document_import.h"
#include "kvo/import/employees.h"
#include "kvo/store/fields.h"
#include "kvo/store/numbering.h"

namespace kvo {

namespace {

using field::text;

constexpr const char* kClientTaxNumbersMissing =
    "Vsi delavci v podatkih stranke nimajo \rvnesene svoje davčne številke.\rPrenos potnih "
    "nalogov ni možen.";
constexpr const char* kOwnTaxNumbersMissing =
    "Vsi delavci v vaših podatkih nimajo \rvnesene svoje davčne številke.\rPrenos potnih "
    "nalogov ni možen.";

// Whether every employee (codes below "9999", in code order) has a tax number.
bool everyEmployeeHasTaxNumber(xbase::IndexedTable& employees) {
    xbase::DbfTable& t = employees.table();
    employees.setOrder(std::size_t{1});
    for (t.goTop(); !t.eof(); t.next()) {
        if (!(field::padded(t, "PERSCTRL") < "9999"))
            break;
        if (trimBlanks(text(t, "PERSDAVS")).empty())
            return false;
    }
    return true;
}

// Seeks a client's code; an empty code names no record (a seek would stop on the first one).
// Not found, the table stands past its end, on blank fields.
bool seekCode(xbase::DbfTable& t, const std::string& code) {
    if (!code.empty() && t.seek(code))
        return true;
    t.go(0);
    return false;
}

class TravelOrderImport final : public DocumentImport {
  public:
    TravelOrderImport(ImportContext& ctx, PartnerResolver& partners, DocumentBatches& batches)
        : DocumentImport(ctx, batches, ctx.source.table(SourceTable::Ptnl),
                         {"PTNL", "Prenos potnih nalogov", "Dodan potni nalog številka ",
                          kTravelOrdersAdded, ""}),
          partners_(partners),
          employees_(ctx),
          ptnls_(sourceTable_),
          popas_(ctx.source.table(SourceTable::Popa)),
          perss_(ctx.source.table(SourceTable::Pers)),
          ptnl_(ctx.data.table(BookTable::Ptnl)) {}

  private:
    bool prepare() override;
    SelectionWindow selection() override {
        return kindSelection("Dodatna selekcija prenosa potnih nalogov", "PTNL");
    }
    bool selected(const SelectedRanges& ranges) override {
        return ranges.document.contains(field::date(ptnls_, "PTNLDTRZ")) &&
               ranges.numberIn(field::padded(ptnls_, "PTNLCTRL"));
    }
    std::string conversionKey(long long difference) override {
        return shifted(text(ptnls_, "PTNLCTRL"), difference);
    }
    bool inBooks(const std::string& number) override {
        ptnl_.setOrder(std::size_t{1});
        return !number.empty() && ptnl_.table().seek(number);
    }
    // The client's own null number, whatever the difference makes of it.
    bool nullNumber(const std::string&) override {
        return trimBlanks(text(ptnls_, "PTNLCTRL")) == "000000";
    }
    std::string duplicateLine(const std::string& key) override {
        return "NAPAKA! Potni nalog " + key + " že obstaja.";
    }
    xbase::Date bookedDate() override { return field::date(ptnl_.table(), "PTNLDTRZ"); }
    std::optional<Added> add(const std::string& key) override;
    std::vector<TotalsPart> totalsParts() override {
        return {{std::nullopt, BookTable::Ptnl, AmountFields::sums({"PTNLZNES"})}};
    }

    bool employeesHaveTaxNumbers();
    void seedFromBooks();
    std::string shifted(const std::string& number, long long difference) const;

    PartnerResolver& partners_;
    EmployeeResolver employees_;
    xbase::DbfTable& ptnls_;
    xbase::IndexedTable& popas_;
    xbase::IndexedTable& perss_;
    xbase::IndexedTable& ptnl_;
};

// The number under the location's difference when it applies; a number that is not an
// integer stays as it is.
std::string TravelOrderImport::shifted(const std::string& number, long long difference) const {
    return differenceApplies("PN_DIFERENCA", false, difference)
               ? shiftNumber(trimBlanks(number), difference)
               : number;
}

// Until the first employee has been matched, employees are matched by tax number only, so
// both sides must have one for every employee.
bool TravelOrderImport::employeesHaveTaxNumbers() {
    if (ctx_.data.conversion().find("PERS", ""))
        return true;
    const std::pair<xbase::IndexedTable*, const char*> sides[] = {
        {&perss_, kClientTaxNumbersMissing},
        {&ctx_.data.table(BookTable::Pers), kOwnTaxNumbersMissing}};
    for (const auto& [employees, message] : sides) {
        if (!everyEmployeeHasTaxNumber(*employees)) {
            ctx_.ui.message("", message, MessageKind::Plain);
            return false;
        }
    }
    return true;
}

// The first transfer of travel orders into the company: the orders its books already hold
// count as transferred, so the client's orders with the same numbers are not reported.
void TravelOrderImport::seedFromBooks() {
    ConversionTable& konv = ctx_.data.conversion();
    if (konv.find("PTNL", ""))
        return;
    xbase::DbfTable& t = ptnl_.table();
    ptnl_.setOrder(std::size_t{1});
    for (t.goTop(); !t.eof(); t.next()) {
        const std::string number = text(t, "PTNLCTRL");
        if (!(field::padded(t, "PTNLCTRL") > "000000"))
            continue;
        const std::string key = shifted(number, ctx_.run.numberDifference);
        if (key == number && differenceApplies("PN_DIFERENCA")) {
            // The message waits for the user: what is seeded so far is made durable first.
            batches_.finish();
            ctx_.ui.message("", "Ne morem dodati diference potnemu nalogu številka " + number,
                            MessageKind::Plain);
        }
        batches_.startDocument();
        konv.addDocument("PTNL", key, key, field::date(t, "PTNLDTRZ"));
        batches_.documentDone();
    }
    batches_.finish();
    konv.table().setOrder(std::size_t{1});
}

bool TravelOrderImport::prepare() {
    if (!employeesHaveTaxNumbers())
        return false;
    seedFromBooks();
    return true;
}

std::optional<DocumentImport::Added> TravelOrderImport::add(const std::string& key) {
    xbase::DbfTable& p = popas_.table();
    popas_.setOrder(std::size_t{1});
    const std::string popa = text(ptnls_, "PTNLPOPA");
    seekCode(p, popa);
    const std::string partner =
        partners_.checkpopa(popa, text(p, "POPADAVS"), text(p, "POPADAVP"), text(p, "POPAKRNZ"),
                            text(p, "POPANAZI"), text(p, "POPAMAT1"));
    xbase::DbfTable& e = perss_.table();
    perss_.setOrder(std::size_t{1});
    const std::string code = text(ptnls_, "PTNLPERS");
    const std::string davs = seekCode(e, code) ? text(e, "PERSDAVS") : std::string();
    const std::optional<std::string> employee = employees_.checkpers(code, davs);
    if (!employee)
        return std::nullopt;

    xbase::DbfTable& t = ptnl_.table();
    t.append();
    ctx_.copier.copy(ptnls_, t);
    field::setText(t, "PTNLCTRL", key);
    field::setNumber(t, "PTNLKNJI", 99999);
    field::setText(t, "PTNLPOPA", partner);
    field::setText(t, "PTNLPERS", *employee);
    field::setDate(t, "PTNLSYXD", ctx_.today);
    field::setText(t, "PTNLSYXT", ctx_.now());
    field::setText(t, "PTNLMKVO", "*");
    t.post();
    return Added{text(t, "PTNLCTRL"), field::date(t, "PTNLDTRZ")};
}

}  // namespace

void dodajptnl(ImportContext& ctx, PartnerResolver& partners, DocumentBatches& batches) {
    TravelOrderImport(ctx, partners, batches).run();
}

}  // namespace kvo
