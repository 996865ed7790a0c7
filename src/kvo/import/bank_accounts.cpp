/*
 * Matches the client's bank accounts, its PTXTS records of kind PERS, to the company's account
 * marks and builds the list the user chooses from. BankAccounts::read turns each record's mark
 * into a slot and asks get_ozna for the company mark. get_ozna tries the main account on PERS,
 * then the company's PTXT account records, and otherwise appends a record in a free slot.
 * chosenMark later combines the rows' sel flags with slots_.
 */
#include "kvo/import/bank_accounts.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

// PTXTOZNA "PERS", PTXTOZN1 "999" and PTXTCTRL "ZIR" as get_ozna writes them; a slot digit
// appended finds one account.
constexpr std::string_view kAccountKey = "PERS999ZIR";

// Characters `first` .. `first + count - 1` (0-based) of a UTF-8 text: the fixed positions
// of a record are characters, not bytes.
std::string characters(std::string_view text, std::size_t first, std::size_t count) {
    // Both ends start at the byte length: a first past the text gives an empty string, and a range
    // past the end gives the tail. In "ab" + "č" + "d", first 2 and count 1 give bytes 2 to 4, the
    // two bytes of "č".
    std::size_t begin = text.size();
    std::size_t end = text.size();
    std::size_t index = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // a continuation byte belongs to the character before it
        if (index == first)
            begin = i;
        if (index == first + count) {
            end = i;
            break;
        }
        ++index;
    }
    return begin >= end ? std::string() : std::string(text.substr(begin, end - begin));
}

// The client's mark of a text record: the fourth character of PTXTCTRL.
char accountMark(const xbase::DbfTable& ptxts) {
    const std::string ctrl = field::padded(ptxts, "PTXTCTRL");
    return ctrl.size() >= 4 ? ctrl[3] : ' ';
}

// Slot 0 is the main account, written "Z" or "0"; a further account is its digit.
std::optional<std::size_t> slotOf(char mark) {
    // Example: '7', once jecifra accepts it, gives slot 7 by subtracting '0'.
    if (mark == 'Z')
        return 0;
    if (jecifra(mark))
        return static_cast<std::size_t>(mark - '0');
    return std::nullopt;
}

// Example: prefix "AB12" and number "12-345678" give trr2 "AB12 1234 5678 ". The bank is cut to 25
// characters after trimming.
StatementAccount listRow(char mark, const xbase::DbfTable& ptxts) {
    const std::string text = field::padded(ptxts, "PTXTTEXT");
    const std::string number = trimBlanks(characters(text, 0, 45));
    const std::string prefix = characters(field::padded(ptxts, "PTXTTEX1"), 66, 4);
    StatementAccount row;
    row.ozna = mark == '0' ? "Z" : std::string(1, mark);
    row.banka = characters(trimBlanks(characters(text, 45, 24)), 0, 25);
    row.trr = characters(number, 0, 23);
    row.trr2 = characters(prefix + " " + groupDigits(number), 0, 30);
    return row;
}

}  // namespace

// Only kept digits are counted, so a multiple of four digits leaves a trailing blank.
std::string groupDigits(std::string_view text) {
    std::string out;
    int kept = 0;
    for (char c : text) {
        if (!jecifra(c))
            continue;
        out += c;
        if (++kept % 4 == 0)
            out += ' ';
    }
    return out;
}

std::string get_ozna(ImportContext& ctx, DocumentBatches& batches, const std::string& number,
                     const xbase::DbfTable& clientRecord) {
    xbase::IndexedTable& pers = ctx.data.table(BookTable::Pers);
    pers.setOrder(std::size_t{1});
    if (pers.table().seek("9999") && trimBlanks(field::text(pers.table(), "PERSRAC1")) == number)
        return "Z";

    xbase::IndexedTable& ptxt = ctx.data.table(BookTable::Ptxt);
    ptxt.setOrder(std::size_t{1});
    xbase::DbfTable& t = ptxt.table();
    // The scope is cleared on both ways out, because the free-slot seeks below must run without
    // it.
    t.setScope(kAccountKey, kAccountKey);
    for (t.goTop(); !t.eof(); t.next()) {
        // The suite keeps the number in characters 1-23; an account added here from the
        // client's text may hold a longer one, which must be found again on the next import.
        const std::string text = field::padded(t, "PTXTTEXT");
        if (trimBlanks(characters(text, 0, 23)) == number ||
            (number.size() > 23 && trimBlanks(characters(text, 0, 45)) == number)) {
            const std::string mark(1, accountMark(t));
            t.clearScope();
            return mark;
        }
    }
    t.clearScope();

    // A seek that succeeds means slot n is taken; the first slot that fails is used.
    for (int n = 1; n <= 9; ++n) {
        const std::string slot = std::to_string(n);
        if (t.seek(std::string(kAccountKey) + slot))
            continue;
        batches.startDocument();
        t.append();
        field::setText(t, "PTXTOZNA", "PERS");
        field::setText(t, "PTXTOZN1", "999");
        field::setText(t, "PTXTCTRL", "ZIR" + slot);
        field::setNumber(t, "PTXTINDX", n);
        // The whole client text is copied, so a number longer than 23 characters still sits in
        // characters 1-45 for the scan above.
        field::setText(t, "PTXTTEXT", field::padded(clientRecord, "PTXTTEXT"));
        field::setText(t, "PTXTTEX1", field::padded(clientRecord, "PTXTTEX1"));
        t.post();
        batches.documentDone();
        return slot;
    }
    // Nine further accounts are all the company has room for.
    return "Z";
}

BankAccounts BankAccounts::read(ImportContext& ctx, DocumentBatches& batches) {
    BankAccounts accounts;
    if (ctx.source.isOpen(SourceTable::Ptxt)) {
        xbase::IndexedTable& ptxts = ctx.source.table(SourceTable::Ptxt);
        ptxts.setOrder(std::size_t{1});
        xbase::DbfTable& t = ptxts.table();
        t.setScope("PERS", "PERS");
        for (t.goTop(); !t.eof(); t.next()) {
            const char mark = accountMark(t);
            if (mark == ' ' || mark == 'B')
                continue;  // no mark; the cash desk has its own row and no account
            const std::optional<std::size_t> slot = slotOf(mark);
            const std::string number = trimBlanks(characters(field::padded(t, "PTXTTEXT"), 0, 45));
            if (!slot) {
                ctx.error("NAPAKA! Žiro račun stranke " + number + " ima neveljavno oznako " +
                          std::string(1, mark) + ", zato njegove postavke niso prenesene.");
                continue;
            }
            // A second record with the same slot overwrites that slot's mark, while both records
            // keep a row.
            accounts.slots_[*slot] = get_ozna(ctx, batches, number, t);
            accounts.rows_.push_back(listRow(mark, t));
        }
        t.clearScope();
    }
    StatementAccount cash;
    cash.ozna = "B";
    cash.banka = "Gotovinska blagajna";
    accounts.rows_.push_back(cash);
    return accounts;
}

void BankAccounts::chooseAll() {
    for (StatementAccount& row : rows_)
        row.sel = true;
}

std::optional<std::string> BankAccounts::chosenMark(std::string_view clientMark) const {
    // An empty mark becomes a blank, which matches no row. '0' is read as 'Z', as listRow shows
    // it.
    const char mark = clientMark.empty() ? ' ' : clientMark[0] == '0' ? 'Z' : clientMark[0];
    bool chosen = false;
    for (const StatementAccount& row : rows_) {
        if (row.ozna.size() == 1 && row.ozna[0] == mark)
            chosen = chosen || row.sel;
    }
    if (!chosen)
        return std::nullopt;
    if (mark == 'B')
        return std::string("B");
    const std::optional<std::size_t> slot = slotOf(mark);
    // A slot no record filled gives no mark even when its row is chosen.
    if (!slot || slots_[*slot].empty())
        return std::nullopt;
    return slots_[*slot];
}

}  // namespace kvo
