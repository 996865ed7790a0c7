#pragma once
// What choosing and loading a company sets, and what the run and the importers read: folders,
// the archive name, business year, index kind, company type and organisation variant, the
// loaded settings, the company record and the issued-invoice transaction types offered by the
// settings dialog.

#include <filesystem>
#include <memory>
#include <string>

#include "kvo/app/environment.h"
#include "kvo/settings/company_settings.h"
#include "kvo/store/company_record.h"
#include "xbase/date.h"
#include "xbase/mem/mem_table.h"

namespace kvo {

struct CompanyContext {
    CompanyContext();

    std::string companyName;  // the chosen list entry, as shown
    std::string companyDir;   // DataRoot + trimmed name + separator
    std::string popaDir;      // folder of POPA.DBF: company, data root, or empty
    std::string vstrDir;      // folder of vstr.dbf: company or data root
    std::string zipName;      // archive file name (derived, then the imezipa setting)
    std::string sourceDir;    // folder of the archive (izvor)
    int businessYear = 0;
    xbase::Date yearStart;
    IndexKind indexKind = IndexKind::Cdx;
    std::string typeCode = "P";       // PERSFOZN of the company's PERS "9999"
    std::string orgVariant = "    ";  // ORGEVARI of ORGE "9999"
    bool newCompanyFile = false;      // the settings file was created by this load
    CompanySettings settings;
    CompanyRecord firma;  // tFirma
    // VRPR: vrprctrl (2), vrpropis (25), vrprmpro (6); the first row is the default type.
    xbase::MemTable transactionTypes;
};

}  // namespace kvo
