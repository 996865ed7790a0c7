#include "kvo/import/bank_statements.h"

#include <cmath>
#include <memory>
#include <set>

#include "kvo/app/routines.h"
#include "kvo/import/bank_accounts.h"
#include "kvo/import/partners.h"
#include "kvo/import/totals_reader.h"
#include "kvo/store/fields.h"
#include "kvo/store/numbering.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;
using field::text;

constexpr const char* kDateKey = "KNZROZNA+dtos(KNZRDATI)+str(KNZRZAPO,5)+str(KNZRZAPZ,5)";
constexpr const char* kHomeCurrency = "   ";
// Statement number 0, line 0: the opening record of an account.
constexpr const char* kOpeningNumbers = "    0    0";
// What the control totals sum of a statement line.
const AmountFields kLineAmounts = AmountFields::sums({"KNZRVBRE", "KNZRVDOB"});

long long cents(double amount) {
    return std::llround(amount * 100.0);
}

double amount(long long cents) {
    return static_cast<double>(cents) / 100.0;
}

// The company's lines by account mark and statement date, through a temporary index file
// "knzrtmp" beside KNZR. The suite's own index file is closed meanwhile (nothing is written
// to KNZR then) and opened again by restore(), before any line is appended.
class TemporaryDateOrder {
  public:
    TemporaryDateOrder(ImportContext& ctx, xbase::IndexedTable& knzr)
        : ctx_(ctx),
          knzr_(knzr),
          folder_(ctx.data.folderOf(BookTable::Knzr)),
          file_(folder_ / ("knzrtmp" + indexExtension(ctx.data.indexKind()))) {
        removeFile();
        knzr_.closeIndexes();
        open_ = true;
        try {
            knzr_.createTag(file_, "KNZRDATI", kDateKey);
            knzr_.setOrder("KNZRDATI");
        } catch (...) {
            restore();
            throw;
        }
    }
    ~TemporaryDateOrder() {
        try {
            restore();
        } catch (...) {
        }
    }
    TemporaryDateOrder(const TemporaryDateOrder&) = delete;
    TemporaryDateOrder& operator=(const TemporaryDateOrder&) = delete;

    // The statement date of the last line in mark and date order (none for empty books).
    xbase::Date lastDate() {
        xbase::DbfTable& t = knzr_.table();
        t.goBottom();
        return t.eof() ? xbase::Date() : field::date(t, "KNZRDATI");
    }
    // Whether the company has a line of account `mark` on `date`.
    bool present(const std::string& mark, xbase::Date date) {
        return knzr_.table().seek(mark + date.dtos());
    }
    // The suite's index file back in place of the temporary one, order 1.
    void restore() {
        if (!open_)
            return;
        open_ = false;
        knzr_.closeIndexes();
        removeFile();
        knzr_.openIndex(folder_ /
                        (bookIndexName(BookTable::Knzr) + indexExtension(ctx_.data.indexKind())));
        knzr_.setOrder(std::size_t{1});
    }

  private:
    void removeFile() {
        if (const auto old = ctx_.fs.find(file_))
            ctx_.fs.remove(*old);
    }

    ImportContext& ctx_;
    xbase::IndexedTable& knzr_;
    fs::path folder_;
    fs::path file_;
    bool open_ = false;
};

// Where an account stands while its lines are appended: its opening record, last statement
// number and totals.
struct AccountState {
    std::string mark;
    std::uint32_t opening = 0;  // record number of the opening record
    long long lastNumber = 0;
    long long debit = 0;  // totals in cents
    long long credit = 0;
    long long balance = 0;
};

class BankStatementImport {
  public:
    BankStatementImport(ImportContext& ctx, DocumentBatches& batches)
        : ctx_(ctx),
          batches_(batches),
          s_(ctx.settings()),
          knzrs_(ctx.source.table(SourceTable::Knzr)),
          knzr_(ctx.data.table(BookTable::Knzr)) {}

    void run();

  private:
    void status(const std::string& text) {
        ctx_.ui.setStatusText(text);
        ctx_.ui.processEvents();
    }
    std::unique_ptr<xbase::DbfTable> createWorkTable();
    void fillWorkTable(xbase::DbfTable& work, const BankAccounts& accounts, const DateRange& dates,
                       TemporaryDateOrder& order);
    void addLines(xbase::DbfTable& work);
    void openAccount(const std::string& mark);
    void appendLine(const xbase::DbfTable& work);
    void writeTotals();
    KindTotals& totals() { return ctx_.run.totals.kind("KNZR"); }
    std::string transactionType(const xbase::DbfTable& work);
    std::string documentLink(const xbase::DbfTable& work);
    std::string settleInvoice(const std::string& number);
    std::string settleReceivedInvoice(const std::string& number);
    std::optional<std::string> findDocument(const char* kind, const std::string& key,
                                            const std::string& unshifted);

    ImportContext& ctx_;
    DocumentBatches& batches_;
    const CompanySettings& s_;
    xbase::IndexedTable& knzrs_;
    xbase::IndexedTable& knzr_;
    AccountState account_;
    std::unique_ptr<TotalsReader> reader_;
};

void BankStatementImport::run() {
    batches_.finish();
    status("Branje podatkov o TRR iz podatkov stranke...");
    BankAccounts accounts = BankAccounts::read(ctx_, batches_);
    status("Polnjenje podatkov o TRR iz podatkov servisa...");
    // The new accounts are durable before the index work and before the window.
    batches_.finish();
    StatementSelection selection;
    selection.accounts = accounts.rows();

    status("Kreiranje začasnega indeksa...");
    TemporaryDateOrder order(ctx_, knzr_);
    selection.dates = DateRange{order.lastDate(), ctx_.today};
    if (!ctx_.ui.chooseStatements(selection)) {
        accounts.chooseAll();
        order.restore();
        status("");
        return;
    }
    accounts.rows() = selection.accounts;
    DateRange dates = selection.dates;
    if (dates.from.empty())
        dates.from = xbase::Date::fromYmd(ctx_.today.year(), 1, 1);
    if (dates.to.empty())
        dates.to = xbase::Date::fromYmd(2900, 1, 1);

    totals().withLines = true;
    reader_ = std::make_unique<TotalsReader>(ctx_);
    status("Kreiranje delovnih indeksov...");
    std::unique_ptr<xbase::DbfTable> work = createWorkTable();
    ctx_.log("");
    ctx_.log("Prenos podatkov o žiro računih");
    ctx_.log("");
    status("Polnjenje temporarne datoteke...");
    fillWorkTable(*work, accounts, dates, order);
    order.restore();

    status("Dodajanje podatkov ...");
    addLines(*work);
    status("");
    work->close();
}

// knzr.tmp beside the company's KNZR, with its structure.
std::unique_ptr<xbase::DbfTable> BankStatementImport::createWorkTable() {
    const fs::path path = ctx_.data.folderOf(BookTable::Knzr) / "knzr.tmp";
    if (const auto old = ctx_.fs.find(path))
        ctx_.fs.remove(*old);
    knzr_.table().copyStructure(path);
    xbase::DbfOptions options;
    options.codePage = xbase::CodePage::Cp852;
    options.mode = xbase::OpenMode::Exclusive;
    options.fileSystem = &ctx_.fs;
    options.family =
        ctx_.data.indexKind() == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
    return xbase::DbfTable::open(path, options);
}

// First pass: the client's lines of the chosen accounts and dates, with a statement number,
// on dates the company's account has no lines for, under the company's mark and partner code.
void BankStatementImport::fillWorkTable(xbase::DbfTable& work, const BankAccounts& accounts,
                                        const DateRange& dates, TemporaryDateOrder& order) {
    FieldCopier copier;
    ConversionTable& konv = ctx_.data.conversion();
    knzrs_.setOrder(std::size_t{1});
    xbase::DbfTable& s = knzrs_.table();
    const std::string from = dates.from.dtos();
    const std::string to = dates.to.dtos();
    // A statement is the lines of one account on one date.
    std::set<std::string> statements;
    std::set<std::string> present;
    KindTotals& sums = totals();
    for (s.goTop(); !s.eof(); s.next()) {
        const xbase::Date date = field::date(s, "KNZRDATI");
        const std::string day = date.dtos();
        if (date.empty() || day < from || day > to || field::number(s, "KNZRZAPO") <= 0)
            continue;
        const std::optional<std::string> mark = accounts.chosenMark(field::padded(s, "KNZROZNA"));
        if (!mark)
            continue;
        ++sums.lines;
        statements.insert(*mark + day);
        if (order.present(*mark, date)) {
            present.insert(*mark + day);
            continue;
        }
        reader_->sum(sums, TotalsSide::Package, s, kLineAmounts);
        work.append();
        copier.copy(s, work);
        field::setText(work, "KNZROZNA", *mark);
        const std::string partner = text(s, "KNZRPOPA");
        if (!trimBlanks(partner).empty()) {
            if (seekPartnerEntry(ctx_, partner, false))
                field::setText(work, "KNZRPOPA", text(konv.table().table(), "KVODEST"));
        }
        work.post();
    }
    sums.documents += static_cast<long long>(statements.size());
    sums.skipped += static_cast<long long>(present.size());
}

// Second pass: the work table's lines into the company's KNZR, in their order.
void BankStatementImport::addLines(xbase::DbfTable& work) {
    knzr_.setOrder(std::size_t{1});
    account_ = AccountState{};
    ctx_.ui.setProgressMaximum(work.recordCount());
    std::int64_t position = 0;
    std::set<std::string> statements;
    work.goTop();
    while (!work.eof()) {
        const std::string mark = field::padded(work, "KNZROZNA");
        const xbase::Date date = field::date(work, "KNZRDATI");
        batches_.startDocument();
        if (mark != account_.mark)
            openAccount(mark);
        appendLine(work);
        KindTotals& sums = totals();
        reader_->sum(sums, TotalsSide::Books, knzr_.table(), kLineAmounts);
        if (statements.insert(mark + date.dtos()).second) {
            ++sums.added;
            sums.numberAdded(date.toString());
        }
        writeTotals();
        ctx_.count(kBankItemsAdded);
        work.next();
        if (work.eof() || field::date(work, "KNZRDATI") != date)
            batches_.documentDone();
        ctx_.ui.setProgressPosition(++position);
        ctx_.ui.processEvents();
        batches_.betweenDocuments();
    }
    batches_.finish();
}

// The account's opening record (added with zero totals when missing), its totals and the
// highest statement number of its home-currency lines.
void BankStatementImport::openAccount(const std::string& mark) {
    xbase::DbfTable& t = knzr_.table();
    account_ = AccountState{};
    account_.mark = mark;
    if (t.seek(mark + kHomeCurrency + kOpeningNumbers)) {
        account_.credit = cents(field::number(t, "KNZRVDOB"));
        account_.debit = cents(field::number(t, "KNZRVBRE"));
        account_.balance = cents(field::number(t, "KNZRSTAN"));
    } else {
        t.append();
        field::setText(t, "KNZROZNA", mark);
        field::setText(t, "KNZRDVAL", kHomeCurrency);
        field::setNumber(t, "KNZRZAPO", 0);
        field::setNumber(t, "KNZRZAPZ", 0);
        field::setNumber(t, "KNZRVDOB", 0);
        field::setNumber(t, "KNZRVBRE", 0);
        field::setNumber(t, "KNZRSTAN", 0);
        t.post();
    }
    account_.opening = t.recno();
    const std::string scope = mark + kHomeCurrency;
    t.setScope(scope, scope);
    t.goBottom();
    account_.lastNumber = t.eof() ? 0 : std::llround(field::number(t, "KNZRZAPO"));
    t.clearScope();
}

void BankStatementImport::appendLine(const xbase::DbfTable& work) {
    const std::string link = documentLink(work);
    const std::string type = transactionType(work);
    const long long debit = cents(field::number(work, "KNZRVBRE"));
    const long long credit = cents(field::number(work, "KNZRVDOB"));
    account_.debit += debit;
    account_.credit += credit;
    account_.balance += credit - debit;

    xbase::DbfTable& t = knzr_.table();
    t.append();
    field::setText(t, "KNZROZNA", account_.mark);
    field::setText(t, "KNZRDVAL", field::padded(work, "KNZRDVAL"));
    field::setNumber(t, "KNZRZAPO", static_cast<double>(++account_.lastNumber));
    field::setNumber(t, "KNZRZAPZ", 0);
    field::setText(t, "KNZRAZUR", "0");
    field::setNumber(t, "KNZRKNJI", 99999);
    field::setText(t, "KNZRSTEV", text(work, "KNZRSTEV"));
    for (const char* name : {"KNZRDATI", "KNZRDATZ", "KNZRDATS"})
        field::setDate(t, name, field::date(work, name));
    field::setText(t, "KNZROPIS", text(work, "KNZROPIS"));
    field::setNumber(t, "KNZRVBRE", amount(debit));
    field::setNumber(t, "KNZRVDOB", amount(credit));
    field::setText(t, "KNZRPOPA", text(work, "KNZRPOPA"));
    field::setText(t, "KNZRDOKU", link);
    field::setText(t, "KNZRVRPR", type);
    field::setNumber(t, "KNZRSTAN", amount(account_.balance));
    field::setDate(t, "KNZRSYSD", ctx_.today);
    field::setText(t, "KNZRSYST", ctx_.now());
    t.post();
}

// The opening record carries the account's totals after every line, so that the totals and
// the lines they sum are always committed together.
void BankStatementImport::writeTotals() {
    xbase::DbfTable& t = knzr_.table();
    t.go(account_.opening);
    field::setNumber(t, "KNZRSTAN", amount(account_.balance));
    field::setNumber(t, "KNZRVDOB", amount(account_.credit));
    field::setNumber(t, "KNZRVBRE", amount(account_.debit));
    t.post();
}

// The service's type: per location and account with VVP_TRR, else the client's type's
// conversion; a type without one stays.
std::string BankStatementImport::transactionType(const xbase::DbfTable& work) {
    const std::string type = field::padded(work, "KNZRVRPR");
    if (trimBlanks(type).empty())
        return type;
    ConversionTable& konv = ctx_.data.conversion();
    std::optional<std::string> dest;
    if (s_.flag("VVP_TRR")) {
        const std::string& id = ctx_.run.transferMark;
        dest = konv.find("VPRZ",
                         (id.empty() ? std::string("*") : id.substr(0, 1)) + account_.mark + type);
    } else {
        dest = konv.find("VPRO", type);
    }
    return dest ? *dest : type;
}

// "R" or "S" and the company's number of the invoice the line pays, when that invoice was
// transferred; empty otherwise.
std::string BankStatementImport::documentLink(const xbase::DbfTable& work) {
    const std::string doku = trimBlanks(text(work, "KNZRDOKU"));
    if (doku.size() < 2)
        return "";
    const std::string number = trimBlanks(doku.substr(1));
    if (doku[0] == 'R' && ctx_.source.isOpen(SourceTable::Racn))
        return settleInvoice(number);
    if (doku[0] == 'S' && ctx_.source.isOpen(SourceTable::Stro))
        return settleReceivedInvoice(number);
    return "";
}

// The entry of a document under `key`; for a company's only location also under the client's
// own number `unshifted`, as its runs keyed documents before a single location counted as that
// location (an invoice of an earlier package keeps that key until a package holds it again).
std::optional<std::string> BankStatementImport::findDocument(const char* kind,
                                                             const std::string& key,
                                                             const std::string& unshifted) {
    ConversionTable& konv = ctx_.data.conversion();
    std::optional<std::string> dest = konv.find(kind, key);
    if (!dest && ctx_.run.soleLocation && unshifted != key)
        dest = konv.find(kind, unshifted);
    return dest;
}

// The issued invoices are keyed by the client's number shifted by a positive difference of
// the location, as their importer keyed them.
std::string BankStatementImport::settleInvoice(const std::string& number) {
    const long long difference = ctx_.run.numberDifference;
    const std::string key =
        difference > 0 && s_.flag("R_DIFERENCA") ? shiftNumber(number, difference) : number;
    const std::optional<std::string> dest = findDocument("RACN", key, number);
    if (!dest)
        return "";
    xbase::IndexedTable& racns = ctx_.source.table(SourceTable::Racn);
    xbase::IndexedTable& racn = ctx_.data.table(BookTable::Racn);
    racns.setOrder(std::size_t{1});
    racn.setOrder(std::size_t{1});
    if (!racns.table().seek(number) || !racn.table().seek(*dest))
        return "";
    const xbase::DbfTable& from = racns.table();
    xbase::DbfTable& to = racn.table();
    for (const char* name : {"RACNZNEP", "RACNZNEZ"})
        field::setNumber(to, name, field::number(from, name));
    for (const char* name : {"RACNDATP", "RACNDATZ"})
        field::setDate(to, name, field::date(from, name));
    to.post();
    return "R" + *dest;
}

// The received invoices are keyed by the client's number shifted by any difference in force.
std::string BankStatementImport::settleReceivedInvoice(const std::string& number) {
    const long long difference = ctx_.run.numberDifference;
    const std::string key =
        difference != 0 && s_.flag("S_DIFERENCA") ? shiftNumber(number, difference) : number;
    const std::optional<std::string> dest = findDocument("STRO", key, number);
    if (!dest)
        return "";
    xbase::IndexedTable& stros = ctx_.source.table(SourceTable::Stro);
    xbase::IndexedTable& stro = ctx_.data.table(BookTable::Stro);
    stros.setOrder(std::size_t{1});
    stro.setOrder(std::size_t{1});
    if (!stros.table().seek(number) || !stro.table().seek(*dest))
        return "";
    const xbase::DbfTable& from = stros.table();
    xbase::DbfTable& to = stro.table();
    for (const char* name : {"STROZNEP", "STROZNEZ"})
        field::setNumber(to, name, field::number(from, name));
    field::setDate(to, "STRODATP", field::date(from, "STRODATP"));
    to.post();
    return "S" + *dest;
}

}  // namespace

void dodajknzr(ImportContext& ctx, DocumentBatches& batches) {
    BankStatementImport(ctx, batches).run();
}

}  // namespace kvo
