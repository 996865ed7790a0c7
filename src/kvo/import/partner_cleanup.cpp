#include "kvo/import/partner_cleanup.h"

#include <set>
#include <utility>
#include <vector>

#include "kvo/import/step_transaction.h"
#include "kvo/store/fields.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

// Removes POPA records whose code repeats the one before them in code order; the count.
int deleteRepeatedPartners(ImportContext& ctx) {
    xbase::IndexedTable& popa = ctx.data.table(BookTable::Popa);
    xbase::DbfTable& p = popa.table();
    const auto fullText = ctx.data.folderOf(BookTable::Popa) / "popaindx.hsx";
    popa.setOrder("POPACTRL");
    p.setShowDeleted(true);
    std::string previous = "****";
    int deleted = 0;
    for (p.goTop(); !p.eof(); p.next()) {
        const std::string code = field::padded(p, "POPACTRL");
        if (code != previous) {
            previous = code;
            continue;
        }
        ctx.data.fullText().remove(p, fullText, p.recno());
        p.deleteRecord();
        p.commit();
        ++deleted;
    }
    return deleted;
}

// Record numbers of conversion entries of kind POPA that repeat an earlier entry exactly.
std::vector<std::uint32_t> repeatedPartnerEntries(xbase::IndexedTable& konv) {
    xbase::DbfTable& t = konv.table();
    konv.setOrder(std::size_t{1});
    t.setScope("POPA", "POPA");
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<std::uint32_t> repeated;
    for (t.goTop(); !t.eof(); t.next()) {
        if (!seen.emplace(field::padded(t, "KVOSOUR"), field::padded(t, "KVODEST")).second)
            repeated.push_back(t.recno());
    }
    t.clearScope();
    return repeated;
}

}  // namespace

void copyFile(xbase::FileSystem& fs, const std::filesystem::path& from,
              const std::filesystem::path& to) {
    auto in = fs.open(from, xbase::OpenMode::ReadOnly);
    auto out = fs.create(to, xbase::OpenMode::ReadWrite);
    std::vector<char> buffer(1 << 16);
    const std::uint64_t size = in->size();
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
        in->readAt(at, buffer.data(), n);
        out->writeAt(at, buffer.data(), n);
        at += n;
    }
    out->sync();
    fs.syncFolder(to.parent_path());
}

// Three steps, each whole or not done at all, each begun only once the one before is durable:
// the partners' deletions (one transaction), their backup, the conversion table's backup, then
// its deletions with the "SERV" mark (one transaction). Stopped anywhere, the next run does the
// clean-up again from where the books stand: deleted partners are still seen (deleted records
// are visible), so their deletion and backup are repeated with the same content, and the
// conversion table's backup is only ever taken while none of its entries has been removed.
void check_konv(ImportContext& ctx) {
    xbase::IndexedTable& konv = ctx.data.conversion().table();
    konv.setOrder(std::size_t{1});
    if (konv.table().seek("SERV"))
        return;
    xbase::IndexedTable& popaTable = ctx.data.table(BookTable::Popa);
    xbase::DbfTable& popa = popaTable.table();
    int deleted = 0;
    inOneTransaction({&popaTable}, [&] { deleted = deleteRepeatedPartners(ctx); });
    if (deleted > 0) {
        const auto file = ctx.data.folderOf(BookTable::Popa) / "POPA.DBF";
        copyFile(ctx.fs, file, std::filesystem::path(file) += "_KVO");
    }
    const std::vector<std::uint32_t> repeated = repeatedPartnerEntries(konv);
    if (!repeated.empty()) {
        const auto file = ctx.data.companyDir() / "KVOKONV.DBF";
        copyFile(ctx.fs, file, std::filesystem::path(file) += "_KVO");
    }
    inOneTransaction({&konv}, [&] {
        for (const std::uint32_t recno : repeated) {
            konv.table().go(recno);
            konv.table().deleteRecord();
            konv.table().commit();
        }
        ctx.data.conversion().addMarker("SERV");
    });
    popa.setShowDeleted(false);
    konv.setOrder(std::size_t{1});
    konv.table().goTop();
}

}  // namespace kvo
