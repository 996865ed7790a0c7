/*
 * Carries out the settings dialog's non-visual steps: re-reading its keys, parsing the typed
 * business year, filling missing selection starts, writing the company file and confirming.
 * Confirmation parses the year first and stops with a message before changing anything. It then
 * normalises the collected values, hands them to the loaded settings and writes every key in a
 * fixed order under one save. Last, it rewrites the open conversion table from the caches inside a
 * transaction. The constant tables fix which keys are written and which mode needs which starting
 * value.
 */
#include "kvo/store/settings_dialog.h"

#include <charconv>

#include "kvo/app/routines.h"
#include "kvo/settings/source_locations.h"
#include "xbase/journal/transaction.h"

namespace kvo {

namespace {

// A mode of one kind that needs a starting value, and the key that holds it.
struct ModeValue {
    const char* modeKey;
    int mode;
    const char* key;
    // True: the key holds a date set to 1 January of the business year; false: a serial text built
    // from the year.
    bool isDate;
};

// A kind has one row per mode that needs a start; only the row matching the current mode fills
// anything, so RB_STRO mode 1 fills D_STRO and mode 2 fills DP_STRO.
constexpr ModeValue kModeValues[] = {
    {"RB_RACN", 1, "D_RACN", true},  {"RB_RACN", 2, "S_RACN", false},
    {"RB_STRO", 1, "D_STRO", true},  {"RB_STRO", 2, "DP_STRO", true},
    {"RB_STRO", 3, "S_STRO", false}, {"RB_PTNL", 1, "D_PTNL", true},
    {"RB_PTNL", 2, "S_PTNL", false}, {"RB_KNZR", 1, "D_KNZR", true},
    {"RB_KNZR", 2, "S_KNZR", false}, {"RB_DOBA", 1, "D_DOBA", true},
    {"RB_DOBA", 2, "S_DOBA", false}, {"RB_PRED", 1, "D_PRED", true},
    {"RB_PRED", 2, "S_PRED", false},
};

// Forced on by every confirmation, whatever the window collected.
constexpr const char* kAskKeys[] = {"RR_ASK", "SS_ASK", "PP_ASK", "ZZ_ASK", "DOO_ASK", "PRR_ASK"};

// The keys of the file in the order they are written, as one list per section kind. Names are
// case-blind; these are the spellings the file gets.
constexpr const char* kGeneralKeys[] = {
    "PSIF",         "MSIF",         "ShF2",       "IDpopa",     "IsciPoKRNZ",
    "AskPopa",      "Izvor",        "Imezipa",    "Tirena",     "krna",
    "l_istictrl",   "c_istictrl",   "l_ignoreDS", "c_ignoreDS", "c_ID",
    "PoslovnoLeto", "DatumZacetka", "RACN",       "STRO",       "KNZR",
    "PTNL",         "DOBA",         "PRED",       "ORGE",       "TRCA",
};

constexpr const char* kKindKeys[] = {
    "RB_RACN",
    "RB_STRO",
    "RB_PTNL",
    "RB_PRED",
    "RB_DOBA",
    "RB_KNZR",
    "K_STRO",
    "SS_GOTO",
    "SS_NEKNJIZENI",
    "RR_NEKNJIZENI",
    "SS_NEBRISIPLACILA",
    "RR_ASK",
    "RR_NEBRISIPLACILA",
    "OsveziPodatkeOStranki",
    "RR_ORIGPOPA",
    "RR_ORIGMATE",
    "RR_ORIGRACN",
    "RR_DPR",
    "RR_STRM",
    "RR_GOTO",
    "RR_ZOI",
    "RR_DS",
    "RR_GOTS",
    "RR_NADR",
    "RR_NIVP",
    "SS_ASK",
    "PP_ASK",
    "ZZ_ASK",
    "DOO_ASK",
    "PRR_ASK",
    "VVP_TRR",
    "D_RACN",
    "D_STRO",
    "DP_STRO",
    "D_PTNL",
    "D_DOBA",
    "D_PRED",
    "D_KNZR",
    "S_RACN",
    "S_STRO",
    "S_PTNL",
    "S_DOBA",
    "S_PRED",
    "S_KNZR",
    "S_ODST",
    "S_DOST",
    "S_STROSTRM",
    "R_RACNSTRM",
    "P_ODST",
    "P_DOST",
    "D_ODST",
    "D_DOST",
};

// Written last, after the location section.
constexpr const char* kDifferenceKeys[] = {"R_DIFERENCA", "S_DIFERENCA", "P_DIFERENCA",
                                           "D_DIFERENCA", "PN_DIFERENCA"};

// Picks the writer by the value's variant alternative; a value that is not bool, int or string is
// written as a date.
void writeKey(const CompanySettings& values, IniFile& file, const std::string& key) {
    const SettingValue& value = values.value(key);
    if (const bool* b = std::get_if<bool>(&value))
        file.writeBool(kSetupSection, key, *b);
    else if (const int* i = std::get_if<int>(&value))
        file.writeInt(kSetupSection, key, *i);
    else if (const std::string* s = std::get_if<std::string>(&value))
        file.writeString(kSetupSection, key, *s);
    else
        file.writeDate(kSetupSection, key, std::get<xbase::Date>(value));
}

}  // namespace

void reopenSettings(CompanySettings& settings, const IniFile& companyFile) {
    settings.load(companyFile, DefaultsOf::Dialog);
}

std::optional<int> parseBusinessYear(std::string_view text) {
    const std::string trimmed = trimBlanks(text);
    if (trimmed.empty())
        return 0;
    std::string_view digits = trimmed;
    // from_chars does not accept a leading '+', so it is stripped here; a minus is left for
    // from_chars, so "-5" gives -5.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Any trailing character fails: "20x4" stops at the x and gives nullopt, while " 2024 " gives
    // 2024.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

void fillSelectionDefaults(CompanySettings& values) {
    const int year = values.integer("PoslovnoLeto");
    for (const ModeValue& m : kModeValues) {
        if (values.integer(m.modeKey) != m.mode)
            continue;
        if (m.isDate) {
            // Example: PoslovnoLeto 2024 and RB_RACN 1 with D_RACN empty set D_RACN to 1 January
            // 2024; a date already set stays.
            if (values.date(m.key).empty())
                values.set(m.key, xbase::Date::fromYmd(year, 1, 1));
        } else if (trimBlanks(values.text(m.key)).empty()) {
            values.set(m.key, leto2(year) + "0001");
        }
    }
}

void writeSettingsFile(const CompanySettings& values, IniFile& companyFile) {
    // Reloads first, so the writes below start from the file's current contents.
    companyFile.reload();
    // With autosave off, the writes stay in memory until the single save below.
    companyFile.setAutoSave(false);
    try {
        for (const char* key : kGeneralKeys)
            writeKey(values, companyFile, key);
        // Nine rows of five keys each, DDVIZ0 through DDVMP8: 45 keys.
        for (int n = 0; n <= 8; ++n) {
            for (const char* prefix : {"DDVIZ", "DDVVV", "DDVMM", "DDVMT", "DDVMP"})
                writeKey(values, companyFile, prefix + std::to_string(n));
        }
        for (const char* key : kKindKeys)
            writeKey(values, companyFile, key);
        values.storeLocationSection(companyFile);
        for (const char* key : kDifferenceKeys)
            writeKey(values, companyFile, key);
        companyFile.save();
    } catch (...) {
        // On any failure autosave comes back on and a reload drops the unsaved writes before the
        // exception goes on.
        companyFile.setAutoSave(true);
        companyFile.reload();
        throw;
    }
    companyFile.setAutoSave(true);
}

// collected is taken by value, so the normalising below never touches the caller's copy; only the
// assignment to target.loaded hands it over.
std::optional<std::string> confirmSettings(CompanySettings collected, std::string_view yearText,
                                           const SettingsConfirm& target) {
    const std::optional<int> year = parseBusinessYear(yearText);
    // Returns before any setting or file changes, so the dialog can stay open.
    if (!year) {
        return "Poslovno leto \"" + trimBlanks(yearText) +
               "\" ni veljavno število. Nastavitve niso shranjene.";
    }
    collected.set("PoslovnoLeto", *year);
    collected.set("izvor", withTrailingSeparator(collected.text("izvor")));
    for (const char* key : kAskKeys)
        collected.set(key, true);
    // Runs after PoslovnoLeto is set, so the defaults use the parsed year.
    fillSelectionDefaults(collected);

    target.loaded = collected;
    writeSettingsFile(collected, target.companyFile);

    if (target.conversion.isOpen()) {
        // All three kinds or none: a stop halfway would lose the entries already deleted.
        xbase::Transaction transaction({&target.conversion.table()});
        transaction.begin();
        target.conversion.storeCaches(target.caches);
        transaction.commit();
    }
    return std::nullopt;
}

}  // namespace kvo
