/*
 * Loads one company as the wizard's first step does and prints its context, company record and
 * settings as one JSON object. settingValue maps each setting to a JSON scalar, and firmaJson maps
 * the company record. A failed load returns 2 with nothing printed here; otherwise the status is
 * 0.
 */
#include <nlohmann/json.hpp>
#include <ostream>

#include "batch/verbs.h"
#include "kvo/store/company_load.h"
#include "xbase/codepage/codepage.h"

namespace kvo::batch {

namespace {

// The alternatives are tried in the order bool, int, string. Anything else is taken to be a date
// and printed through its toString; std::get throws std::bad_variant_access if the value is none
// of the four.
nlohmann::json settingValue(const SettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        return *b;
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const std::string* s = std::get_if<std::string>(&value))
        return *s;
    return std::get<xbase::Date>(value).toString();
}

nlohmann::json firmaJson(const CompanyRecord& f) {
    return {{"name1", f.name1},
            {"name2", f.name2},
            {"owner", f.owner},
            {"postAndPlace", f.postAndPlace},
            {"street", f.street},
            {"taxNumber", f.taxNumber},
            {"bankAccount", f.bankAccount},
            {"indicator", f.indicator}};
}

}  // namespace

int showCompany(BatchSession& session, const Options& options, std::ostream& out) {
    const std::string wanted = xbase::upperUtf8(options.verbArgument);
    CompanyContext& ctx = session.company;
    // The verb argument is upper-cased before the selection, so the folder name may be given in
    // any case.
    selectCompany(session.env, wanted, ctx);
    if (!loadCompany(session.env, ctx, session.data, session.ui, xbase::Date::today()))
        return 2;
    // Starts as an empty object, so a company without settings prints "settings": {} rather than
    // null.
    nlohmann::json settings = nlohmann::json::object();
    for (const auto& [key, value] : ctx.settings.entries())
        settings[key] = settingValue(value);
    const nlohmann::json result = {
        {"CompanyDir", ctx.companyDir},
        {"PopaDir", ctx.popaDir},
        {"ZipName", ctx.zipName},
        {"IndexKind", session.env.indexExt()},
        {"TypeCode", ctx.typeCode},
        {"OrgVariant", ctx.orgVariant},
        {"NewCompanyFile", ctx.newCompanyFile},
        {"tFirma", firmaJson(ctx.firma)},
        {"settings", settings},
    };
    out << result.dump(2) << "\n";
    return 0;
}

}  // namespace kvo::batch
