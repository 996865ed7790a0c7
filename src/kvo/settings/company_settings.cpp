/*
 * Keeps a company's setup values in memory. A catalogue, built once, gives each key its type,
 * default and rules for the load and for the settings dialog; values_ holds one value per
 * catalogue position, found by name through indexOf. load reads them from an IniFile's setup
 * section and then reads the twenty-four transaction type keys, half of them through sections
 * named by the location suffix. createFile writes a new file and loads it. startRunFromLoad
 * records the location state at the first run after a load and restores it at later runs.
 */
#include "kvo/settings/company_settings.h"

#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "kvo/settings/source_locations.h"
#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

// How a key gets its value when it is read.
enum class Rule {
    Plain,         // the stored value, else the default
    NotLoaded,     // the company load leaves the starting value; the dialog reads it
    KeepPrevious,  // absent: the value loaded before stays
    AlwaysTrue,    // the stored value is never consulted
    DerivedZip,    // default: the archive name derived from the folder
    CurrentYear,   // default: this year
    YearStart,     // default: 1 January of this year
    DefaultsToMM,  // default: the DDVMM key of the same row
};

// What the settings dialog's re-read does with a key: reads it with the load default (Same),
// with the value loaded so far as default (KeepCurrent) or with a default of its own (Value),
// or leaves the loaded value alone without reading the file (Kept).
enum class Dialog { Same, KeepCurrent, Value, Kept };

// loadDefault's alternative must match type, because load reads the fallback with std::get of that
// type and a mismatch throws std::bad_variant_access. dialogDefault counts only for Dialog::Value
// keys.
struct KeyDef {
    std::string name;
    SettingType type;
    SettingValue loadDefault;
    Rule rule = Rule::Plain;
    Dialog dialog = Dialog::Same;
    SettingValue dialogDefault = false;
};

// These helpers leave dialog at Same, so the dialog's re-read falls back on the load default.
KeyDef flag(std::string name, bool def, Rule rule = Rule::Plain) {
    return {std::move(name), SettingType::Flag, def, rule};
}
KeyDef flagDialog(std::string name, bool loadDef, bool dialogDef) {
    return {std::move(name), SettingType::Flag, loadDef, Rule::Plain, Dialog::Value, dialogDef};
}
KeyDef text(std::string name, std::string def = {}, Rule rule = Rule::Plain) {
    return {std::move(name), SettingType::Text, std::move(def), rule};
}
KeyDef integer(std::string name, int def, Rule rule = Rule::Plain) {
    return {std::move(name), SettingType::Integer, def, rule};
}
KeyDef date(std::string name, Rule rule = Rule::Plain) {
    return {std::move(name), SettingType::Date, xbase::Date(), rule};
}
// A key the settings dialog does not re-read.
KeyDef kept(KeyDef def) {
    def.dialog = Dialog::Kept;
    return def;
}

// values_ follows this order position by position, so adding or moving a key changes every
// position after it.
std::vector<KeyDef> buildCatalogue() {
    std::vector<KeyDef> keys = {
        text("PSIF", "9999"),
        text("MSIF", "9999"),
        flag("AskPopa", false),
        flag("ShF2", false),
        flag("IDPOPA", true),
        flag("ISCIPOKRNZ", true),
        {"imezipa", SettingType::Text, std::string(), Rule::DerivedZip, Dialog::KeepCurrent},
        {"izvor", SettingType::Text, std::string("c:\\"), Rule::Plain, Dialog::Value,
         std::string("a:\\")},
        flag("tirena", true),
        flagDialog("krna", false, true),
        flag("l_istictrl", false),
        text("c_istictrl"),
        {"FTPprenos", SettingType::Flag, true, Rule::Plain, Dialog::Kept},
        flag("l_IgnoreDS", false),
        text("c_ignoreDS"),
        text("c_ID"),
        {"PoslovnoLeto", SettingType::Integer, 0, Rule::CurrentYear, Dialog::KeepCurrent},
        {"DatumZacetka", SettingType::Date, xbase::Date(), Rule::YearStart, Dialog::KeepCurrent},
        flag("racn", true),
        flag("stro", true),
        flagDialog("knzr", false, true),
        flagDialog("ptnl", true, false),
        flag("pred", false),
        flag("doba", false),
        flag("orge", false),
        flag("trca", false),
        {"DDV2013", SettingType::Flag, false, Rule::Plain, Dialog::Kept},
    };
    // The mode, date and number keys of each kind.
    for (const char* kind : {"RACN", "STRO", "PTNL", "KNZR", "DOBA", "PRED"}) {
        // Six kinds give eighteen keys here, none of them re-read by the dialog.
        keys.push_back(kept(integer(std::string("RB_") + kind, 0)));
        keys.push_back(kept(date(std::string("D_") + kind)));
        keys.push_back(kept(text(std::string("S_") + kind)));
    }
    // DP_STRO starts as an empty date; when the file lacks it, a load leaves whatever the last
    // load or set gave it.
    keys.push_back({"DP_STRO", SettingType::Date, xbase::Date(), Rule::KeepPrevious, Dialog::Kept});
    for (const char* ask : {"RR_ASK", "SS_ASK", "PP_ASK", "ZZ_ASK", "DOO_ASK", "PRR_ASK"}) {
        keys.push_back(flag(ask, true, Rule::AlwaysTrue));
    }
    for (const char* f : {"K_STRO", "SS_GOTO", "SS_NEKNJIZENI", "SS_NEBRISIPLACILA"}) {
        keys.push_back(kept(flag(f, false)));
    }
    for (const char* t :
         {"S_ODST", "S_DOST", "S_STROSTRM", "R_RACNSTRM", "P_ODST", "P_DOST", "D_ODST", "D_DOST"}) {
        keys.push_back(text(t));
    }
    keys.push_back(kept(flag("RR_NEKNJIZENI", false)));
    for (const char* f :
         {"RR_NEBRISIPLACILA", "OsveziPodatkeOStranki", "RR_ORIGPOPA", "RR_ORIGMATE"}) {
        keys.push_back(flag(f, false));
    }
    keys.push_back(flag("RR_ORIGRACN", true));
    keys.push_back(flagDialog("RR_DPR", false, true));
    keys.push_back(flag("RR_STRM", true));
    keys.push_back(flag("RR_GOTO", false));
    keys.push_back(flagDialog("RR_ZOI", false, true));
    keys.push_back(flag("RR_DS", true));
    keys.push_back(flag("RR_GOTS", false, Rule::NotLoaded));
    keys.push_back(flag("RR_NADR", false));
    keys.push_back(flag("RR_NIVP", false));
    keys.push_back(flag("VVP_TRR", false));
    for (const char* f :
         {"R_DIFERENCA", "S_DIFERENCA", "PN_DIFERENCA", "P_DIFERENCA", "D_DIFERENCA"}) {
        keys.push_back(flag(f, true));
    }
    for (int n = 0; n <= 8; ++n) {
        const std::string row = std::to_string(n);
        for (const char* prefix : {"DDVIZ", "DDVVV", "DDVMM"}) {
            // The dialog re-reads these keys with the held value as fallback, so an absent key
            // does not blank a row being edited.
            KeyDef def = text(prefix + row);
            def.dialog = Dialog::KeepCurrent;
            keys.push_back(std::move(def));
        }
        keys.push_back(kept(text("DDVMT" + row, {}, Rule::DefaultsToMM)));
        keys.push_back(kept(text("DDVMP" + row, {}, Rule::DefaultsToMM)));
    }
    return keys;
}

const std::vector<KeyDef>& catalogue() {
    // A function-local static: built on first use only, and its initialisation is thread-safe
    // under C++11.
    static const std::vector<KeyDef> keys = buildCatalogue();
    return keys;
}

bool sameKey(std::string_view a, std::string_view b) {
    // Byte lengths are compared first, as a cheap reject before both names are upper-cased.
    return a.size() == b.size() && xbase::upperUtf8(a) == xbase::upperUtf8(b);
}

// Transaction types are held at least two characters wide: "" becomes two blanks, "1" becomes "1
// ", and longer text is kept whole.
std::string padTwo(std::string value) {
    if (value.size() < 2)
        value.append(2 - value.size(), ' ');
    return value;
}

// The order and values a missing company file is created with. Dates written empty, texts
// empty, flags as "1"/"0".
struct Creation {
    std::string key;
    SettingValue value;
};

// Keys missing from this list are not written, so the load that follows gives them their catalogue
// defaults.
std::vector<Creation> creationList(const std::string& zip, int year) {
    std::vector<Creation> list = {
        {"Izvor", std::string("c:\\")},
        {"Imezipa", zip},
        {"PoslovnoLeto", year},
        {"tirena", true},
        {"krna", false},
        {"l_istictrl", false},
        {"FTPprenos", true},
        {"c_istictrl", ""},
        {"c_ID", ""},
        {"l_IgnoreDS", false},
        {"c_IgnoreDS", ""},
        {"RACN", true},
        {"STRO", true},
        {"KNZR", false},
        {"PTNL", true},
        {"DOBA", false},
        {"PRED", false},
    };
    for (int n = 0; n <= 8; ++n) {
        for (const char* prefix : {"DDVIZ", "DDVVV", "DDVMM", "DDVMP", "DDVMT"}) {
            list.push_back({prefix + std::to_string(n), std::string()});
        }
    }
    for (const char* k : {"RB_RACN", "RB_STRO", "RB_PTNL", "RB_KNZR", "RB_DOBA", "RB_PRED"}) {
        list.push_back({k, 0});
    }
    for (const char* k :
         {"K_STRO", "SS_GOTO", "SS_NEKNJIZENI", "RR_NEKNJIZENI", "SS_NEBRISIPLACILA"}) {
        list.push_back({k, false});
    }
    for (const char* k : {"D_RACN", "D_STRO", "D_PTNL", "D_KNZR", "D_DOBA", "D_PRED"}) {
        list.push_back({k, xbase::Date()});
    }
    for (const char* k :
         {"S_RACN", "S_STRO", "S_PTNL", "S_KNZR", "S_PRED", "S_DOBA", "S_ODST", "S_DOST",
          "S_STROSTRM", "R_RACNSTRM", "P_ODST", "P_DOST", "D_ODST", "D_DOST"}) {
        list.push_back({k, std::string()});
    }
    const std::vector<Creation> tail = {
        {"RR_ASK", true},
        {"RR_NEBRISIPLACILA", false},
        {"OsveziPodatkeOStranki", false},
        {"RR_ORIGPOPA", false},
        {"RR_ORIGMATE", false},
        {"RR_ORIGRACN", true},
        {"RR_DPR", false},
        {"RR_STRM", true},
        {"RR_GOTO", false},
        {"RR_ZOI", false},
        {"RR_DS", true},
        {"RR_NADR", false},
        {"RR_NIVP", false},
        {"SS_ASK", true},
        {"PP_ASK", true},
        {"ZZ_ASK", true},
        {"DOO_ASK", true},
        {"PRR_ASK", true},
        {"VVP_TRR", false},
    };
    list.insert(list.end(), tail.begin(), tail.end());
    return list;
}

void writeValue(IniFile& file, std::string_view section, const std::string& key,
                const SettingValue& value) {
    // The value's alternative chooses the writer; anything that is not bool, int or string is
    // taken as a Date.
    if (const bool* b = std::get_if<bool>(&value)) {
        file.writeBool(section, key, *b);
    } else if (const int* i = std::get_if<int>(&value)) {
        file.writeInt(section, key, *i);
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
        file.writeString(section, key, *s);
    } else {
        file.writeDate(section, key, std::get<xbase::Date>(value));
    }
}

}  // namespace

std::string derivedZipName(std::string_view folderName) {
    std::string_view name = folderName;
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    // Where each character starts: every byte that is not a UTF-8 continuation byte.
    std::vector<std::size_t> starts;
    // Counting start bytes counts characters, so "Č" (two bytes) counts once toward the limits
    // below.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    const std::size_t count = starts.size();
    // Ten or more characters keep the first eight: "Racunovodstvo" (13) gives "Racunovo.ZIP".
    if (count >= 10)
        return std::string(name.substr(0, starts[8])) + ".ZIP";
    // A name whose next-to-last character is a dot loses the dot: "FIRMA.1" gives "FIRMA1.ZIP".
    // Any other short name comes back trimmed, without ".ZIP".
    if (count >= 2 && name.substr(starts[count - 2], 1) == ".") {
        return std::string(name.substr(0, starts[count - 2])) +
               std::string(name.substr(starts[count - 1])) + ".ZIP";
    }
    return std::string(name);
}

const std::vector<std::string>& CompanySettings::transactionTypeKeys() {
    // The market loop is outermost, so the first twelve keys have no suffix (e.g. "RR_VPR",
    // "RR_VPAI") and the last twelve end in "_T". load splits them at the half.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const char* market : {"", "_T"}) {
            for (const char* scope : {"", "G", "I"}) {
                for (const char* kind : {"R", "T", "S", "A"}) {
                    out.push_back(std::string("RR_VP") + kind + scope + market);
                }
            }
        }
        return out;
    }();
    return keys;
}

// Each key starts at its load default; the rules substitute the derived zip name, this year, or 1
// January of this year. All twenty-four transaction types start as two blanks.
CompanySettings::CompanySettings(std::string derivedZipName, int currentYear)
    : derivedZip_(std::move(derivedZipName)),
      currentYear_(currentYear),
      transactionTypes_(transactionTypeKeys().size(), "  ") {
    for (const KeyDef& def : catalogue()) {
        switch (def.rule) {
            case Rule::DerivedZip:
                values_.emplace_back(derivedZip_);
                break;
            case Rule::CurrentYear:
                values_.emplace_back(currentYear_);
                break;
            case Rule::YearStart:
                values_.emplace_back(xbase::Date::fromYmd(currentYear_, 1, 1));
                break;
            default:
                values_.push_back(def.loadDefault);
                break;
        }
    }
}

// Settings are read by name for every document of a run: the catalogue's positions by the
// upper-case name, built once.
std::size_t CompanySettings::indexOf(std::string_view key) const {
    // The transparent hash and std::equal_to<> let find take a string_view directly, with no
    // std::string built for the lookup.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Positions = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;
    // Callers nearly always spell a key as the catalogue does: that lookup makes no string.
    static const Positions exact = [] {
        Positions out;
        const auto& keys = catalogue();
        for (std::size_t i = 0; i < keys.size(); ++i)
            out.emplace(keys[i].name, i);
        return out;
    }();
    if (const auto found = exact.find(key); found != exact.end())
        return found->second;
    // Any other spelling is upper-cased and looked up by upper-cased name, so "psif" finds PSIF. A
    // name found in neither map throws std::logic_error.
    static const Positions positions = [] {
        Positions out;
        const auto& keys = catalogue();
        for (std::size_t i = 0; i < keys.size(); ++i)
            out.emplace(xbase::upperUtf8(keys[i].name), i);
        return out;
    }();
    const auto found = positions.find(xbase::upperUtf8(key));
    if (found == positions.end())
        throw std::logic_error("unknown company setting " + std::string(key));
    return found->second;
}

// `defaults` chooses between the company load and the dialog's re-read. The two skip different
// keys and take different fallbacks.
void CompanySettings::load(const IniFile& file, DefaultsOf defaults) {
    const auto& keys = catalogue();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyDef& def = keys[i];
        if (def.rule == Rule::NotLoaded && defaults == DefaultsOf::Load)
            continue;
        if (def.dialog == Dialog::Kept && defaults == DefaultsOf::Dialog)
            continue;
        if (def.rule == Rule::AlwaysTrue) {
            values_[i] = true;
            continue;
        }
        // Example: with krna absent from the file, the load gives false, while the dialog's
        // re-read gives its dialogDefault, true.
        SettingValue fallback = def.loadDefault;
        switch (def.rule) {
            case Rule::DerivedZip:
                fallback = derivedZip_;
                break;
            case Rule::CurrentYear:
                fallback = currentYear_;
                break;
            case Rule::YearStart:
                fallback = xbase::Date::fromYmd(currentYear_, 1, 1);
                break;
            case Rule::KeepPrevious:
                fallback = values_[i];
                break;
            case Rule::DefaultsToMM:
                // The row's DDVMM key comes earlier in the catalogue, so it already holds this
                // pass's value: an absent DDVMT3 ("DDVMT3".substr(5) is "3") takes what DDVMM3
                // just read.
                fallback = values_[indexOf("DDVMM" + def.name.substr(5))];
                break;
            default:
                break;
        }
        // These overrides follow the rule switch. A KeepCurrent key such as imezipa therefore
        // falls back on its held value in the dialog, not on the derived name.
        if (defaults == DefaultsOf::Dialog) {
            if (def.dialog == Dialog::KeepCurrent)
                fallback = values_[i];
            if (def.dialog == Dialog::Value)
                fallback = def.dialogDefault;
        }
        switch (def.type) {
            case SettingType::Flag:
                values_[i] = file.readBool(kSetupSection, def.name, std::get<bool>(fallback));
                break;
            case SettingType::Integer:
                values_[i] = file.readInt(kSetupSection, def.name, std::get<int>(fallback));
                break;
            case SettingType::Text:
                values_[i] =
                    file.readString(kSetupSection, def.name, std::get<std::string>(fallback));
                break;
            case SettingType::Date:
                values_[i] =
                    file.readDate(kSetupSection, def.name, std::get<xbase::Date>(fallback));
                break;
        }
    }
    // The dialog pass ends here and leaves suffix_ and the run record untouched.
    if (defaults == DefaultsOf::Dialog) {
        // The dialog edits the types of the location in use, all twenty-four from its section;
        // a location a run chose stays chosen.
        loadLocationSection(file);
        return;
    }
    // The suffix is settled before the types are read, because locationValue reads the section it
    // names.
    suffix_ = loadedLocationSuffix(text("c_ID"), flag("IDPOPA"));
    // Dropping the record makes the next startRunFromLoad take a fresh one from this load.
    atLoad_.reset();
    const auto& tt = transactionTypeKeys();
    for (std::size_t i = 0; i < tt.size(); ++i) {
        // The first twelve types come from the setup section itself, and the twelve "_T" keys come
        // through the location sections. A key absent everywhere becomes two blanks.
        const bool abroad = i >= tt.size() / 2;
        transactionTypes_[i] = padTwo(abroad ? locationValue(file, tt[i], "")
                                             : file.readString(kSetupSection, tt[i], ""));
    }
}

// A company that sent from one location before it counted as its own ID kept the location's
// types in the section of the former suffix; that section answers until the new one has them.
std::string CompanySettings::locationValue(const IniFile& file, const std::string& key,
                                           const std::string& fallback) const {
    // Precedence rises from the fallback, to the former suffix's section (read only when it
    // differs from the current suffix), to the current suffix's section.
    std::string value = fallback;
    const std::optional<std::string> former = formerLocationSuffix(text("c_ID"), flag("IDPOPA"));
    if (former && *former != suffix_)
        value = file.readString(std::string(kSetupSection) + *former, key, fallback);
    return file.readString(std::string(kSetupSection) + suffix_, key, value);
}

void CompanySettings::createFile(IniFile& file) {
    // Autosave is off while the keys are written, so the file is saved once. load then fills
    // values_ from what was written, with defaults for the keys not listed.
    file.setAutoSave(false);
    for (const Creation& c : creationList(derivedZip_, currentYear_)) {
        writeValue(file, kSetupSection, c.key, c.value);
    }
    for (const std::string& key : transactionTypeKeys()) {
        file.writeString(kSetupSection, key, "  ");
    }
    file.save();
    file.setAutoSave(true);
    load(file);
}

// Each typed accessor throws std::logic_error for an unknown key, and std::bad_variant_access when
// the key holds another type, as flag("PSIF") would.
bool CompanySettings::flag(std::string_view key) const {
    return std::get<bool>(values_[indexOf(key)]);
}
int CompanySettings::integer(std::string_view key) const {
    return std::get<int>(values_[indexOf(key)]);
}
const std::string& CompanySettings::text(std::string_view key) const {
    return std::get<std::string>(values_[indexOf(key)]);
}
xbase::Date CompanySettings::date(std::string_view key) const {
    return std::get<xbase::Date>(values_[indexOf(key)]);
}

const SettingValue& CompanySettings::value(std::string_view key) const {
    return values_[indexOf(key)];
}

void CompanySettings::set(std::string_view key, SettingValue value) {
    const std::size_t i = indexOf(key);
    // Keeping each position's type fixed is what keeps the typed accessors and load's std::get
    // from throwing later.
    if (value.index() != values_[i].index()) {
        throw std::logic_error("wrong type for company setting " + std::string(key));
    }
    values_[i] = std::move(value);
}

namespace {
// A linear, case-insensitive search over the twenty-four keys; an unknown key throws
// std::logic_error.
std::size_t transactionIndex(std::string_view key) {
    const auto& tt = CompanySettings::transactionTypeKeys();
    for (std::size_t i = 0; i < tt.size(); ++i) {
        if (sameKey(tt[i], key))
            return i;
    }
    throw std::logic_error("unknown transaction type setting " + std::string(key));
}
}  // namespace

const std::string& CompanySettings::transactionType(std::string_view key) const {
    return transactionTypes_[transactionIndex(key)];
}

void CompanySettings::setTransactionType(std::string_view key, std::string value) {
    // Stored padded like loaded values, so "R" reads back as "R ".
    transactionTypes_[transactionIndex(key)] = padTwo(std::move(value));
}

void CompanySettings::loadLocationSection(const IniFile& file) {
    readLocationSection(file, false);
}

void CompanySettings::rereadLocationSection(const IniFile& file) {
    readLocationSection(file, true);
}

// `keepHeld`: a key neither section has keeps the value held so far, else it becomes blank.
void CompanySettings::readLocationSection(const IniFile& file, bool keepHeld) {
    const auto& tt = transactionTypeKeys();
    for (std::size_t i = 0; i < tt.size(); ++i) {
        // loadLocationSection, used by the dialog's re-read, passes false, so a key absent from
        // both sections becomes two blanks. rereadLocationSection passes true.
        const std::string fallback = keepHeld ? transactionTypes_[i] : std::string();
        transactionTypes_[i] = padTwo(locationValue(file, tt[i], fallback));
    }
}

void CompanySettings::startRunFromLoad() {
    // The first run after a load records the suffix and types. Each later run starts from that
    // record, which undoes whatever an earlier run changed in them.
    if (!atLoad_) {
        atLoad_ = LocationState{suffix_, transactionTypes_};
        return;
    }
    suffix_ = atLoad_->suffix;
    transactionTypes_ = atLoad_->transactionTypes;
}

void CompanySettings::storeLocationSection(IniFile& file) const {
    const auto& tt = transactionTypeKeys();
    // All twenty-four types are written to the current suffix's section, the first twelve
    // included, although load reads those twelve from the setup section itself.
    const std::string section = std::string(kSetupSection) + suffix_;
    for (std::size_t i = 0; i < tt.size(); ++i) {
        file.writeString(section, tt[i], transactionTypes_[i]);
    }
}

// Catalogue keys come in catalogue order, followed by the twenty-four transaction types.
std::vector<std::pair<std::string, SettingValue>> CompanySettings::entries() const {
    std::vector<std::pair<std::string, SettingValue>> out;
    const auto& keys = catalogue();
    for (std::size_t i = 0; i < keys.size(); ++i)
        out.emplace_back(keys[i].name, values_[i]);
    const auto& tt = transactionTypeKeys();
    for (std::size_t i = 0; i < tt.size(); ++i)
        out.emplace_back(tt[i], transactionTypes_[i]);
    return out;
}

}  // namespace kvo
