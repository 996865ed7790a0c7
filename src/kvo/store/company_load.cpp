/*
 * selectCompany works out a company's folders, index kind, type code and organisation variant from
 * the tables present. loadCompany then uses those folders to load the settings file and company
 * record, telling the user before it returns false. preselectLastUsed runs selectCompany for the
 * company the global settings name.
 */
#include "kvo/store/company_load.h"

#include <algorithm>

#include "kvo/app/routines.h"
#include "kvo/settings/ini_file.h"
#include "kvo/ui/ui.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

char separatorOf(std::string_view dir) {
    return dir.find('\\') != std::string_view::npos ? '\\' : '/';
}

bool holds(xbase::FileSystem& fs, const std::string& dir, const char* file) {
    // An empty folder counts as holding nothing, without any lookup.
    return !dir.empty() && fs.find(xbase::pathFromUtf8(dir) / file).has_value();
}

// Seeks "9999" on the first tag of a company table and returns the field's padded value.
std::optional<std::string> specialRecordField(xbase::FileSystem& fs, const std::string& dir,
                                              const char* table, const std::string& index,
                                              IndexKind kind, const char* field) {
    auto t = openBookTable(fs, xbase::pathFromUtf8(dir) / table, index, kind);
    if (!t->table().seek("9999"))
        return std::nullopt;
    const int pos = t->table().fieldPos(field);
    // A field position of 0 is treated as no such field.
    if (pos == 0)
        return std::nullopt;
    return t->table().getPaddedText(pos);
}

void fillTransactionTypes(xbase::FileSystem& fs, CompanyContext& ctx) {
    xbase::MemTable& types = ctx.transactionTypes;
    types.clear();
    // This row has empty first and third columns and is the default type.
    types.append({std::string(), std::string("Privzeta vrsta prometa"), std::string()});
    if (!holds(fs, ctx.vstrDir, "vstr.dbf"))
        return;
    auto vstr =
        openBookTable(fs, xbase::pathFromUtf8(ctx.vstrDir) / "vstr.dbf", "vstrindx", ctx.indexKind);
    xbase::DbfTable& t = vstr->table();
    // Tables with VSTRVARI hold the organisation variant in the key; older ones do not.
    const std::string prefix =
        ctx.typeCode + (t.fieldPos("VSTRVARI") != 0 ? ctx.orgVariant : std::string()) + "P";
    t.setScope(prefix, prefix);
    for (t.goTop(); !t.eof(); t.next()) {
        if (trimBlanks(t.getText(t.fieldPos("vstrmate"))) != "R")
            continue;
        types.append({t.getText(t.fieldPos("VSTRCTRL")), t.getText(t.fieldPos("VSTROPIS")),
                      t.getText(t.fieldPos("VSTRMPRO"))});
    }
}

}  // namespace

CompanyContext::CompanyContext()
    : settings("", xbase::Date::today().year()),
      transactionTypes("VRPR", {xbase::Column{"VRPRCTRL", xbase::ColumnType::Text, 2},
                                xbase::Column{"VRPROPIS", xbase::ColumnType::Text, 25},
                                xbase::Column{"VRPRMPRO", xbase::ColumnType::Text, 6}}) {}

IndexKind indexKindOf(std::string_view companyDir) {
    // Only the first "._" counts, and its four characters are upper-cased. "D:\Data\Firma._P\"
    // yields "._P\" and Cdx, as does "._p/". "Firma._X\" or a folder with no "._" yields Nsx.
    const auto at = companyDir.find("._");
    if (at == std::string_view::npos)
        return IndexKind::Nsx;
    const std::string four = xbase::upperUtf8(companyDir.substr(at, 4));
    for (const char* cdx : {"._P", "._O", "._D", "._Z", "._B"}) {
        if (four == std::string(cdx) + "\\" || four == std::string(cdx) + "/") {
            return IndexKind::Cdx;
        }
    }
    return IndexKind::Nsx;
}

void selectCompany(const Environment& env, std::string companyName, CompanyContext& ctx,
                   xbase::FileSystem& fs) {
    ctx.companyName = std::move(companyName);
    const std::string& root = env.dataRoot;
    ctx.companyDir = root + trimBlanks(ctx.companyName) + separatorOf(root);
    ctx.indexKind = indexKindOf(ctx.companyDir);
    // The kSkupnoEntry entry takes POPA.DBF from the data root. A company without its own falls
    // back to the root; if the root also lacks it, the folder is left empty, which loadCompany
    // reports.
    ctx.popaDir = ctx.companyName == kSkupnoEntry ? root : ctx.companyDir;
    if (!holds(fs, ctx.popaDir, "POPA.DBF"))
        ctx.popaDir = root;
    if (!holds(fs, root, "POPA.DBF") && ctx.popaDir == root)
        ctx.popaDir.clear();
    // vstrDir falls back to the root even when the root has no vstr.dbf; fillTransactionTypes then
    // adds only the default row.
    ctx.vstrDir = holds(fs, ctx.companyDir, "vstr.dbf") ? ctx.companyDir : root;

    // Type code and variant are reset first, so a company without pers.dbf, orge.dbf or a "9999"
    // record does not keep the previous company's values.
    ctx.typeCode = "P";
    if (holds(fs, ctx.companyDir, "pers.dbf")) {
        if (auto kind = specialRecordField(fs, ctx.companyDir, "pers.dbf", "persindx",
                                           ctx.indexKind, "persfozn")) {
            ctx.typeCode = *kind;
        }
    }
    ctx.orgVariant = "    ";
    const std::string orgeDir = holds(fs, ctx.companyDir, "orge.dbf") ? ctx.companyDir : root;
    if (holds(fs, orgeDir, "orge.dbf")) {
        if (auto vari = specialRecordField(fs, orgeDir, "orge.dbf", "orgeindx", ctx.indexKind,
                                           "orgevari")) {
            ctx.orgVariant = *vari;
        }
    }
    fillTransactionTypes(fs, ctx);
}

bool preselectLastUsed(Environment& env, const GlobalSettings& global, CompanyContext& ctx,
                       xbase::FileSystem& fs) {
    const auto areas = areaEntries(env.areaList);
    // The remembered data root is taken only when it is one of the listed areas. The company list
    // is then reread from whichever root is current.
    if (!global.skupno.empty() &&
        std::find(areas.begin(), areas.end(), global.skupno) != areas.end()) {
        env.dataRoot = global.skupno;
    }
    env.companyList = seznamfirm(resolvePath(env.dataRoot));
    const auto& list = env.companyList;
    if (global.userdir.empty() || std::find(list.begin(), list.end(), global.userdir) == list.end())
        return false;
    selectCompany(env, global.userdir, ctx, fs);
    return true;
}

bool loadCompany(Environment& env, CompanyContext& ctx, DataModule& dm, Ui& ui, xbase::Date today,
                 xbase::FileSystem& fs) {
    // The index kind is set from the company folder in both the environment and the context.
    env.indexType = indexKindOf(ctx.companyDir);
    ctx.indexKind = env.indexType;
    if (ctx.popaDir.empty()) {
        ui.message("", "Ne najdem podatkov o poslovnih partnerjih.", MessageKind::Plain);
        return false;
    }
    const std::string folder = trimBlanks(ctx.companyName);
    // These defaults remain for a new settings file: createFile gets settings built from them, and
    // load runs only for a file that existed.
    ctx.sourceDir = "c:\\";
    ctx.businessYear = today.year();
    ctx.yearStart = xbase::Date::fromYmd(today.year(), 1, 1);
    ctx.zipName = derivedZipName(folder);
    ctx.settings = CompanySettings(ctx.zipName, today.year());

    dm.setCompany(xbase::pathFromUtf8(env.dataRoot), xbase::pathFromUtf8(ctx.companyDir),
                  ctx.indexKind);
    IniFile settingsFile(fs,
                         xbase::pathFromUtf8(ctx.companyDir) / std::string(kCompanySettingsFile));
    const bool existed = fs.find(settingsFile.path()).has_value();
    if (!existed)
        ctx.settings.createFile(settingsFile);
    dm.conversion().openAndLoadCaches(xbase::pathFromUtf8(ctx.companyDir), ctx.indexKind,
                                      dm.caches());
    if (existed)
        ctx.settings.load(settingsFile);
    ctx.newCompanyFile = !existed;
    // Values from the settings replace the defaults just set; for a new file they are the ones the
    // constructor above was given.
    ctx.zipName = ctx.settings.text("imezipa");
    ctx.sourceDir = ctx.settings.text("izvor");
    ctx.businessYear = ctx.settings.integer("PoslovnoLeto");

    ctx.firma = dm.getfirmadata();
    // Changes made to ctx and env before this point stay in place when the company is refused.
    if (ctx.firma.taxNumber.empty()) {
        ui.message("", "V programu SELUN vnesi davčno številko firme.!!!", MessageKind::Plain);
        return false;
    }
    return true;
}

}  // namespace kvo
