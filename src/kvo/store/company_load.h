#pragma once
// Choosing a company on the wizard's first page and loading it when the user goes on: folders,
// company type and organisation variant, the transaction types of issued invoices, then the
// settings file (created when missing), the conversion table and its caches, and the company
// record, which must carry a tax number.

#include <string>

#include "kvo/app/environment.h"
#include "kvo/settings/global_settings.h"
#include "kvo/store/company_context.h"
#include "kvo/store/data_module.h"

namespace kvo {

class Ui;

// The index kind of a company folder path: CDX when the four characters from its first "._" are
// "._P", "._O", "._D", "._Z" or "._B" followed by the separator; NSX otherwise.
IndexKind indexKindOf(std::string_view companyDir);

// Selection of a list entry: the company folders, the partner table's folder, the company
// type, the organisation variant and the transaction types. Reads the books, writes nothing.
void selectCompany(const Environment& env, std::string companyName, CompanyContext& ctx,
                   xbase::FileSystem& fs = xbase::FileSystem::native());

// The first page as the wizard opens it, from the last area and company used (Skupno and
// Userdir of the global settings): the data root is Skupno when it is one of VESTRAN's areas
// (else it stays), the company list is that root's, and when Userdir is in the list the
// company is selected (selectCompany) so that the window only has to show it. True when a
// company was selected.
bool preselectLastUsed(Environment& env, const GlobalSettings& global, CompanyContext& ctx,
                       xbase::FileSystem& fs = xbase::FileSystem::native());

// The company load (`checknext` on page 0). True when the wizard may go on; false after a
// message ("Ne najdem podatkov o poslovnih partnerjih." or the missing tax number). Engine and
// file failures throw and end the action. `today` fixes the current year.
bool loadCompany(Environment& env, CompanyContext& ctx, DataModule& dm, Ui& ui, xbase::Date today,
                 xbase::FileSystem& fs = xbase::FileSystem::native());

}  // namespace kvo
