/*
 * Maps the client's VAT tariffs (material codes 9981 to 9989) to the service's. For each tariff,
 * three KVO materials (letters S, T, P) are created in the books. Rows of client tariff, service
 * tariff and the three material codes are kept in the company settings. checkddv creates the
 * materials, fills the rows and saves them through storeRows. The cnv functions then translate
 * tariffs and materials during the import from those rows, and cnvmate caches its lookups.
 * rewordVatMaterials renames the older KVO materials and records DDV2013.
 */
#include "kvo/import/vat_materials.h"

#include <cmath>
#include <cstdio>

#include "kvo/app/routines.h"
#include "kvo/import/code_templates.h"
#include "kvo/import/step_transaction.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/fields.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

using field::text;

// Each code is sought by order 1 in both the client's and the books' MATE, and its matecena is
// read as the rate.
const char* const kTariffs[] = {"9981", "9982", "9983", "9984", "9985",
                                "9986", "9987", "9988", "9989"};

// A rate as the settings window shows it: two decimals with a decimal comma.
std::string rateText(double rate) {
    char buffer[64];
    // For example, 9.5 prints as "9.50" and then becomes "9,50".
    std::snprintf(buffer, sizeof buffer, "%.2f", rate);
    std::string out(buffer);
    for (char& c : out) {
        if (c == '.')
            c = ',';
    }
    return out;
}

// Returns a blank when the string is shorter than six characters. matchTariff compares this
// character of mateklas when the client's rate is zero.
char sixth(const std::string& s) {
    return s.size() > 5 ? s[5] : ' ';
}

// Replaces the first of `marks` found in `name` with `word`; true when one was there.
bool reword(std::string& name, std::initializer_list<const char*> marks, const char* word) {
    // Marks are tried in the given order, and only the first occurrence of the first mark found is
    // replaced. For example, "Artikel DDV 20,00-S" becomes "Artikel DDV osnovna stopnja-S".
    for (const char* mark : marks) {
        const auto at = name.find(mark);
        if (at != std::string::npos) {
            name.replace(at, std::char_traits<char>::length(mark), word);
            return true;
        }
    }
    return false;
}

}  // namespace

// The VAT materials of older runs carried the rate in their names; the rates changed in 2013,
// so the names say "osnovna" and "znižana" instead.
void rewordVatMaterials(ImportContext& ctx) {
    xbase::IndexedTable& mate = ctx.data.table(BookTable::Mate);
    xbase::DbfTable& m = mate.table();
    // The names change together, before the setting that says they did.
    inOneTransaction({&mate}, [&] {
        // Walks only the order-2 range of the sort text for "KVO", the prefix of the short names
        // that dodajmate gives.
        mate.setOrder(std::size_t{2});
        const std::string key = sortnameSeekText("KVO");
        m.setScope(key, key);
        for (m.goTop(); !m.eof(); m.next()) {
            std::string name = field::text(m, "matenazi");
            // The standard-rate marks are tried first, and a name changed by them is not checked
            // against the reduced marks.
            if (reword(name, {"20,00", "22,00", "19,00"}, "osnovna stopnja") ||
                reword(name, {"8,00", "8,50", "9,50"}, "znižana stopnja")) {
                field::setText(m, "matenazi", name);
                m.post();
            }
        }
        m.clearScope();
        // The table is left on order 1 at its top, as dodajmate and tariffMaterial leave it too.
        mate.setOrder(std::size_t{1});
        m.goTop();
        m.commit();
    });
    // The flag goes into the settings file and into the in-memory settings after the renaming
    // block has returned.
    IniFile file(ctx.fs,
                 xbase::pathFromUtf8(ctx.company.companyDir) / std::string(kCompanySettingsFile));
    file.writeBool(kSetupSection, "DDV2013", true);
    ctx.company.settings.set("DDV2013", true);
}

std::string tariffMaterialName(double rate, char letter) {
    const std::string suffix = std::string("-") + letter;
    // For example, 22 with 'S' gives "Artikel DDV osnovna stopnja-S", 9.5 gives the "znižana"
    // name, and 0 with 'T' gives "Artikel DDV 0,00-T".
    if (rate > 15)
        return "Artikel DDV osnovna stopnja" + suffix;
    if (rate > 6)
        return "Artikel DDV znižana stopnja" + suffix;
    if (rate > 1)
        return "Artikel DDV posebna znižana stopnja" + suffix;
    return "Artikel DDV " + rateText(rate) + suffix;
}

VatMaterials::VatMaterials(ImportContext& ctx) : ctx_(ctx) {
    const CompanySettings& s = ctx.settings();
    // Row n reads the keys with suffix n, so row 2 reads DDVIZ2, DDVVV2, DDVMM2, DDVMT2 and
    // ddvmp2. The row's name is not among them.
    for (std::size_t n = 0; n < rows_.size(); ++n) {
        const std::string i = std::to_string(n);
        rows_[n].iz = s.text("DDVIZ" + i);
        rows_[n].vv = s.text("DDVVV" + i);
        rows_[n].mm = s.text("DDVMM" + i);
        rows_[n].mt = s.text("DDVMT" + i);
        rows_[n].mp = s.text("ddvmp" + i);
    }
}

void VatMaterials::storeRows() {
    IniFile file(ctx_.fs,
                 xbase::pathFromUtf8(ctx_.company.companyDir) / std::string(kCompanySettingsFile));
    // All rows in one save: a run stopped half-way through them would leave rows that a next
    // run takes as filled in.
    file.setAutoSave(false);
    for (std::size_t n = 0; n < rows_.size(); ++n) {
        const std::string i = std::to_string(n);
        const VatRow& r = rows_[n];
        // Each value goes into both the in-memory settings and the file, and the file is written
        // only by the save below.
        for (const auto& [key, value] : {std::pair{"DDVIZ" + i, r.iz}, std::pair{"DDVVV" + i, r.vv},
                                         std::pair{"DDVMM" + i, r.mm}, std::pair{"DDVMT" + i, r.mt},
                                         std::pair{"ddvmp" + i, r.mp}}) {
            ctx_.company.settings.set(key, value);
            file.writeString(kSetupSection, key, value);
        }
    }
    file.save();
}

std::string VatMaterials::tariffMaterial(const std::string& tariff, char letter) {
    xbase::IndexedTable& mate = ctx_.data.table(BookTable::Mate);
    mate.setOrder(std::size_t{2});
    // Seeks the short name "KVO" + tariff + letter, such as "KVO9981S", by order 2. It returns
    // that material's matectrl, or an empty string, and restores order 1 either way.
    const bool found = mate.table().seek(sortnameSeekText("KVO" + tariff + letter));
    std::string code = found ? text(mate.table(), "matectrl") : std::string();
    mate.setOrder(std::size_t{1});
    return code;
}

void VatMaterials::dodajmate(const std::string& tariff) {
    xbase::IndexedTable& mate = ctx_.data.table(BookTable::Mate);
    xbase::DbfTable& m = mate.table();
    mate.setOrder(std::size_t{1});
    // A tariff absent from the books gets no materials. Its matecena is the rate that the new
    // names are built from.
    if (!m.seek(tariff))
        return;
    const double rate = field::number(m, "matecena");
    const auto fullText = ctx_.data.folderOf(BookTable::Mate) / "mateindx.hsx";
    const std::string templ = ctx_.settings().text("MSIF");
    for (const char letter : {'S', 'T', 'P'}) {
        const std::string shortName = "KVO" + tariff + letter;
        mate.setOrder(std::size_t{2});
        // Each letter's material is matched by its short name. An existing one is only edited, and
        // a missing one is appended with a new code.
        const bool existing = m.seek(sortnameSeekText(shortName));
        if (existing) {
            m.edit();
        } else {
            mate.setOrder(std::size_t{1});
            // The new code follows the highest code in 0000 to 9980, per the MSIF template through
            // novasifram. An empty range gives "0001", and so does an 'S' material when the last
            // code is "0000".
            m.setScope("0000", "9980");
            m.goBottom();
            std::optional<std::string> code;
            if (m.eof() || (letter == 'S' && text(m, "matectrl") == "0000"))
                code = "0001";
            else
                code = novasifram(text(m, "matectrl"), templ);
            m.clearScope();
            // With no code available, the whole run stops with RunStopped.
            if (!code)
                throw RunStopped(
                    "Program ne more dodati nove šifre materiala.\r"
                    "Poskusite spremeniti nastavitev za iskanje nove šifre.");
            m.append();
            field::setText(m, "matectrl", *code);
            field::setText(m, "matekrnz", shortName);
            field::setText(m, "matenazi", tariffMaterialName(rate, letter));
            // The kind digits match lookUpMaterial's choice: "0" maps to the S material, "1" to
            // the T material and "6" to the P material.
            field::setText(m, "matenamn", letter == 'S' ? "0" : letter == 'T' ? "1" : "6");
            field::setText(m, "mateindi", "0");
            field::setText(m, "mateoddv", "D");
            field::setText(m, "mateeuro", "*");
        }
        // Both tariff fields are set on existing materials as well, so every run points them at
        // the tariff again.
        field::setText(m, "matetars", tariff);
        field::setText(m, "matetari", tariff);
        m.commit();
        // After the commit, the full-text entry is replaced at the record number for an edited
        // material and added for a new one.
        if (existing)
            ctx_.data.fullText().replace(m, fullText, materialFullText(m), m.recno());
        else
            ctx_.data.fullText().add(m, fullText, materialFullText(m));
    }
    m.clearScope();
    mate.setOrder(std::size_t{1});
    m.goTop();
}

bool VatMaterials::matchTariff(const std::string& clientTariff, VatRow& row) {
    xbase::DbfTable& mates = ctx_.source.table(SourceTable::Mate).table();
    ctx_.source.table(SourceTable::Mate).setOrder(std::size_t{1});
    // An unknown client tariff returns false and leaves row.vv as it was.
    if (!mates.seek(clientTariff))
        return false;
    const double clientRate = field::number(mates, "matecena");
    const char clientClass = sixth(field::padded(mates, "mateklas"));
    xbase::IndexedTable& mate = ctx_.data.table(BookTable::Mate);
    xbase::DbfTable& m = mate.table();
    mate.setOrder(std::size_t{1});
    for (const char* tariff : kTariffs) {
        if (!m.seek(tariff))
            continue;
        const double rate = field::number(m, "matecena");
        // A positive client rate matches a service tariff within 0.005, so 22.00 matches 22.004. A
        // zero rate matches only on the sixth character of mateklas, whatever the service rate is,
        // and a negative rate never matches. The first match in kTariffs order wins.
        const bool same =
            clientRate > 0 ? std::fabs(clientRate - rate) < 0.005
                           : clientRate == 0 && sixth(field::padded(m, "mateklas")) == clientClass;
        if (!same)
            continue;
        row.vv = tariff;
        row.name = text(m, "matenazi");
        return true;
    }
    return false;
}

void VatMaterials::fillMaterials(VatRow& row) {
    // Each code is overwritten only when its material is found, so an earlier code survives a
    // missing material.
    if (const std::string c = tariffMaterial(row.vv, 'S'); !c.empty())
        row.mm = c;
    if (const std::string c = tariffMaterial(row.vv, 'P'); !c.empty())
        row.mp = c;
    if (const std::string c = tariffMaterial(row.vv, 'T'); !c.empty())
        row.mt = c;
}

void VatMaterials::checkddv() {
    // The service's materials for all nine tariffs are created or updated in one transaction
    // before any matching.
    if (ctx_.data.isOpen(BookTable::Mate)) {
        inOneTransaction({&ctx_.data.table(BookTable::Mate)}, [&] {
            for (const char* tariff : kTariffs)
                dodajmate(tariff);
        });
    }
    const bool clientMaterials = ctx_.source.isOpen(SourceTable::Mate);
    // First filling happens only while row 0 has no client tariff. Each client tariff not yet
    // listed takes the first free row and is skipped when no row is free. The rows are then stored
    // even when no tariff matched.
    if (clientMaterials && rows_[0].iz.empty()) {
        xbase::IndexedTable& mates = ctx_.source.table(SourceTable::Mate);
        for (const char* tariff : kTariffs) {
            mates.setOrder(std::size_t{1});
            if (!mates.table().seek(tariff))
                continue;
            bool listed = false;
            for (const VatRow& r : rows_)
                listed = listed || r.iz == tariff;
            if (listed)
                continue;
            VatRow* free = nullptr;
            for (VatRow& r : rows_) {
                if (r.iz.empty()) {
                    free = &r;
                    break;
                }
            }
            if (free == nullptr)
                continue;
            free->iz = tariff;
            if (matchTariff(tariff, *free)) {
                fillMaterials(*free);
            } else {
                // The client's tariff record is sought again so that the message shows its rate.
                mates.table().seek(tariff);
                ctx_.ui.message("",
                                "Stranka uporablja davčno stopnjo, ki ni vnesena v SELUNU\r"
                                "v računovodskem servisu (" +
                                    std::string(tariff) + " > " +
                                    rateText(field::number(mates.table(), "matecena")) + ")!",
                                MessageKind::Plain);
            }
        }
        storeRows();
        return;
    }
    // Later runs only complete rows that have a client tariff but no S material, matching a
    // missing service tariff first when the client's materials are open. Rows are stored when at
    // least one had a service tariff.
    bool filled = false;
    for (VatRow& r : rows_) {
        if (r.iz.empty() || !r.mm.empty())
            continue;
        if (r.vv.empty() && clientMaterials)
            matchTariff(r.iz, r);
        if (!r.vv.empty()) {
            fillMaterials(r);
            filled = true;
        }
    }
    if (filled)
        storeRows();
}

std::string VatMaterials::cnvddv(std::string_view tariff) const {
    std::string result(tariff);
    // A blank tariff comes back unchanged. Otherwise the last row whose client tariff equals it
    // exactly gives the service tariff, and with no such row the tariff is returned unchanged.
    if (trimBlanks(tariff).empty())
        return result;
    for (const VatRow& r : rows_) {
        if (r.iz == tariff)
            result = r.vv;
    }
    return result;
}

std::string VatMaterials::cnvmmm(std::string_view tariff, std::string& text) const {
    // A blank or unlisted tariff gives "0001" with empty text. Otherwise the last matching row's S
    // material and name are returned, even when that material is empty.
    std::string result = "0001";
    text.clear();
    if (trimBlanks(tariff).empty())
        return result;
    for (const VatRow& r : rows_) {
        if (r.iz == tariff) {
            result = r.mm;
            text = r.name;
        }
    }
    return result;
}

std::string VatMaterials::cnvmate(std::string_view material, std::string_view tariff) {
    std::string key;
    key.reserve(material.size() + 1 + tariff.size());
    // The byte 0x01 separates the two parts, so "12"+"3" and "1"+"23" give different keys.
    key.append(material).push_back('\x01');
    key.append(tariff);
    if (const auto it = materials_.find(key); it != materials_.end())
        return it->second;
    std::string dest = lookUpMaterial(material, tariff);
    // When the cache reaches kRememberedMaterials it is emptied whole, and empty results are
    // cached as well.
    if (materials_.size() >= kRememberedMaterials)
        materials_.clear();
    materials_.emplace(std::move(key), dest);
    return dest;
}

std::string VatMaterials::lookUpMaterial(std::string_view material, std::string_view tariff) {
    // The lookup runs in this order: a material missing from the client's table gives an empty
    // result, then a MATE conversion entry is used, then under RR_ORIGMATE a code the books
    // already hold is kept, and otherwise the row for the tariff decides.
    if (!ctx_.source.isOpen(SourceTable::Mate) || trimBlanks(material).empty())
        return {};
    xbase::IndexedTable& mates = ctx_.source.table(SourceTable::Mate);
    mates.setOrder(std::size_t{1});
    if (!mates.table().seek(material))
        return {};
    if (auto dest = ctx_.data.conversion().find("MATE", material))
        return *dest;
    if (ctx_.settings().flag("RR_ORIGMATE") && ctx_.data.isOpen(BookTable::Mate)) {
        xbase::IndexedTable& mate = ctx_.data.table(BookTable::Mate);
        mate.setOrder(std::size_t{1});
        if (mate.table().seek(material))
            return std::string(material);
    }
    const std::string kindMark = field::padded(mates.table(), "matenamn").substr(0, 1);
    std::string result;
    for (const VatRow& r : rows_) {
        if (r.iz != tariff)
            continue;
        // Kind "0" takes the S material, kinds "1", "2" and "7" take the T material, and any other
        // kind takes the P material. With no row for the tariff the result is empty, and the last
        // matching row wins.
        if (kindMark == "0")
            result = r.mm;
        else if (kindMark == "1" || kindMark == "2" || kindMark == "7")
            result = r.mt;
        else
            result = r.mp;
    }
    return result;
}

}  // namespace kvo
