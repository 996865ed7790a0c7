#pragma once
// Which of the service's partners a client's partner is: by the conversion table's earlier
// decision, by tax number, by short name, or a new partner in POPA (completed from the business
// register, or chosen by the user in the partner search). The resolved partner's data are left
// in the context's partner record tTirena for the importers to copy.
//
// The service's POPA, the client's POPAS (positioned by the caller on the client's partner),
// the conversion table and, while issued invoices are imported, the current source RACNS are
// read through the context.

#include <string>
#include <string_view>

#include "kvo/import/import_context.h"

namespace kvo {

// Help text and prefix of the partner search when a partner would be added.
inline constexpr const char* kAddPartnerHelp =
    "Če želite za tega kupca odpreti novo šifro stranke, kliknite na gumb <Dodaj stranko>\r"
    "Če ne želite za tega kupca odpreti nove šifre, v seznamu izberite stranko in kliknite na "
    "gumb <V redu>.";
inline constexpr const char* kNoPartnerCodeMessage =
    "Program ne more dodati nove šifre poslovnega partnerja.\r"
    "Poskusite spremeniti nastavitev za iskanje nove šifre.";

// The conversion source of the client's partner `code` under the run's location suffix L
// (KVOSOUR of its "POPA" entry; the lookup key is "POPA" + this + " ").
std::string partnerSource(const ImportContext& ctx, std::string_view code);

// Whether the conversion table has an entry for the client's partner `code` under the run's
// location, or, for a company's only location, one of the form its runs wrote before a single
// location counted as that location (RunState::formerSuffix). On true the conversion table
// stands on the entry. `adopt` rewrites an entry of the former form to the current one (in the
// caller's transaction), so that later runs, and a second location added later, find it.
bool seekPartnerEntry(ImportContext& ctx, std::string_view code, bool adopt);

// For a company's only location, before its documents are read: the entry of every partner in
// the client's POPAS that still has the former form takes the location's key, in one
// transaction. Partners of documents already transferred are never resolved again, and a second
// location added later looks for the location's keys only.
void adoptFormerPartnerEntries(ImportContext& ctx);

class PartnerResolver {
  public:
    explicit PartnerResolver(ImportContext& ctx) : ctx_(ctx) {}

    // `checkpopa`: the service's partner code for the client's partner `klj` (empty only when
    // `klj` is empty; a code of blanks comes back unchanged). The partner record is cleared
    // first, so it never holds another partner's data. Throws RunStopped when a new partner
    // needs a code and the template has none left.
    std::string checkpopa(std::string_view klj, std::string_view davs1, std::string_view davp1,
                          std::string_view krna, std::string_view nazi, std::string_view mats);

    // `najdipodavcni`: the code of a partner with this tax number, the same VAT prefix
    // (case-blind) and no conflicting registration number; empty when there is none.
    std::string najdipodavcni(std::string_view davs, std::string_view davp, std::string_view mat);

  private:
    std::string dodajpopa(std::string_view s, std::string_view davs, std::string_view davp,
                          std::string_view krna, std::string_view nazi, std::string_view mats);
    std::string newCode(std::string_view clientCode);
    bool seekEntry();
    std::string entryDest();
    void writeEntry(const std::string& dest);
    bool partnerExists(std::string_view code);
    void refreshFromInvoice();
    void fillPartnerRecord();
    void takeNamesFromInvoice(xbase::DbfTable& popa);
    void updateFullText(bool added);

    ImportContext& ctx_;
    std::string key_;     // "POPA" + client code + location suffix + " "
    std::string source_;  // client code + location suffix (KVOSOUR)
    bool origPopa_ = false;
};

}  // namespace kvo
