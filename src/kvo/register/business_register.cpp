#include "kvo/register/business_register.h"

#include <algorithm>

#include "kvo/register/register_entry.h"
#include "xbase/codepage/codepage.h"
#include "xbase/error.h"

namespace kvo {

namespace {

constexpr const char* kUnreadableRegisterWarning =
    "Opozorilo: zapis registra TIRENA za davčno številko ";
constexpr const char* kUnreadableRegisterHint = " ni berljiv (napačno geslo registra?).";

std::string padded(xbase::DbfTable& t, const char* field) {
    const int pos = t.fieldPos(field);
    return pos == 0 ? std::string() : t.getPaddedText(pos);
}

// Whether the current record's stored tax number begins with `taxNumber` (in the table's code
// page, compared over the field's width at most).
bool holdsKey(xbase::DbfTable& t, std::string_view taxNumber) {
    const int pos = t.fieldPos("davstev");
    if (pos == 0)
        return false;
    const std::string_view stored = t.getRaw(pos);
    const std::string sought = xbase::fromUtf8(taxNumber, t.codePage());
    const std::size_t n = std::min(sought.size(), stored.size());
    return stored.substr(0, n) == std::string_view(sought).substr(0, n);
}

}  // namespace

BusinessRegister::BusinessRegister(xbase::FileSystem& fs) : fs_(fs) {}

BusinessRegister::~BusinessRegister() = default;

bool BusinessRegister::open(const std::filesystem::path& folder, const std::string& password) {
    table_.reset();
    fullText_.reset();
    if (folder.empty())
        return false;
    const auto dbf = fs_.find(folder / "TIRENA.DBF");
    if (!dbf)
        return false;
    try {
        xbase::DbfOptions options;
        options.codePage = xbase::CodePage::Cp1250;
        options.mode = xbase::OpenMode::ReadOnly;
        options.fileSystem = &fs_;
        options.family = xbase::LockFamily::Nsx;
        options.password = password;
        auto table = xbase::IndexedTable::open(*dbf, options);
        if (table->orderPosition("DAVSTEV") == 0)
            table->openIndex(folder / "TIRENA.NSX");
        table_ = std::move(table);
    } catch (const xbase::Error&) {
        return false;
    }
    if (const auto ia = fs_.find(folder / "tirena.ia")) {
        xbase::fts::HsxOpenOptions options;
        options.bufferKb = 20;
        options.mode = 2;
        int code = 0;
        fullText_ = xbase::fts::HsxFile::tryOpen(fs_, *ia, options, code);
    }
    return true;
}

bool BusinessRegister::getskis(std::string_view taxNumber, bool useRegister, PartnerRecord& partner,
                               Ui& ui) {
    if (taxNumber.empty() || !table_ || !useRegister)
        return false;
    xbase::DbfTable& t = table_->table();
    t.setFilter("");
    t.goTop();
    table_->setOrder(std::string_view("davstev"));
    if (!t.seek(taxNumber))
        return false;
    // The seek matched the key in the plain index. A record whose stored tax number does not
    // begin with it (as far as the field reaches) was deciphered with the wrong password, and
    // none of its bytes may reach a partner.
    if (!holdsKey(t, taxNumber)) {
        ui.appendLog(std::string(kUnreadableRegisterWarning) + std::string(taxNumber) +
                     kUnreadableRegisterHint);
        return false;
    }
    RegisterEntry entry;
    entry.davstev = padded(t, "davstev");
    entry.matstev = padded(t, "matstev");
    entry.sektor = padded(t, "sektor");
    entry.dejavnost = padded(t, "dejavnost");
    entry.tr = padded(t, "tr");
    entry.naziv = padded(t, "naziv");
    entry.kratko = padded(t, "kratko");
    entry.ulica = padded(t, "ulica");
    entry.stevilka = padded(t, "stevilka");
    entry.posta = padded(t, "posta");
    entry.kraj = padded(t, "kraj");
    polniatirena(entry, partner);
    return true;
}

}  // namespace kvo
