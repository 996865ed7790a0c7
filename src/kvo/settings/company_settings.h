#pragma once
// The company settings file (kvoini.dbf in the company folder): every key with its type, its
// load default, the value a newly created file receives and the settings dialog's default.
//
// CompanySettings holds the loaded values. Keys are looked up case-blind by their names as the
// books' documentation spells them ("racn", "RR_ORIGRACN", "DDVMM3"); asking for a key that is
// not in the catalogue is a programming error (std::logic_error), so a typo fails in tests.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kvo/settings/ini_file.h"
#include "xbase/date.h"

namespace kvo {

enum class SettingType { Flag, Integer, Text, Date };
using SettingValue = std::variant<bool, int, std::string, xbase::Date>;

inline constexpr std::string_view kSetupSection = "Setup";
inline constexpr std::string_view kCompanySettingsFile = "kvoini.dbf";

// Which defaults a read uses: the company load's or the settings dialog's.
enum class DefaultsOf { Load, Dialog };

class CompanySettings {
  public:
    // Starting values of a company load: every key at its load default. `derivedZipName` is the
    // archive name derived from the company folder, `currentYear` the year of today.
    CompanySettings(std::string derivedZipName, int currentYear);

    // Reads every key from `file` (a missing key or an unreadable value gives its default).
    // Load: the location suffix is loadedLocationSuffix() of c_ID and IDPOPA; the twelve
    // domestic transaction types come from "Setup", the twelve abroad ones from "Setup" +
    // suffix. Dialog (the settings dialog's re-read): the dialog's defaults; the mode, date and
    // number keys, K_STRO, SS_GOTO, SS_NEKNJIZENI, SS_NEBRISIPLACILA, RR_NEKNJIZENI, DDVMT n,
    // DDVMP n, FTPprenos, DDV2013 and DP_STRO keep their loaded values; the suffix stays and
    // all twenty-four transaction types come from "Setup" + suffix.
    void load(const IniFile& file, DefaultsOf defaults = DefaultsOf::Load);

    // Writes the keys a missing company file receives, in their fixed order, then loads it.
    void createFile(IniFile& file);

    bool flag(std::string_view key) const;
    int integer(std::string_view key) const;
    const std::string& text(std::string_view key) const;
    xbase::Date date(std::string_view key) const;
    void set(std::string_view key, SettingValue value);
    // Any key of the catalogue, whatever its type.
    const SettingValue& value(std::string_view key) const;

    // One of the twenty-four RR_VP... keys, at least two characters (blank-padded).
    const std::string& transactionType(std::string_view key) const;
    void setTransactionType(std::string_view key, std::string value);
    // Reads the twenty-four transaction types from "Setup" + the current suffix. For a single
    // location whose section still has the former name ("Setup" + the whole c_ID with IDPOPA
    // on, "Setup" with it off), a key that section has answers where the new one lacks it.
    void loadLocationSection(const IniFile& file);
    // The same, with the value held so far as the default of a key neither section has.
    void rereadLocationSection(const IniFile& file);
    // Writes the twenty-four transaction types to "Setup" + the current suffix.
    void storeLocationSection(IniFile& file) const;
    // Before a run chooses its location: the first run after a load remembers the suffix and
    // the transaction types as the load left them, every later one starts from those again, so
    // a location an earlier run chose (and read the types of) does not colour the next run's.
    void startRunFromLoad();

    // The location suffix L ("" or a source location's ID).
    const std::string& locationSuffix() const { return suffix_; }
    void setLocationSuffix(std::string suffix) { suffix_ = std::move(suffix); }

    // Every value with its key name, catalogue order, then the transaction types.
    std::vector<std::pair<std::string, SettingValue>> entries() const;

    // The twenty-four transaction-type keys: RR_VPR ... RR_VPAI, then the same with "_T".
    static const std::vector<std::string>& transactionTypeKeys();

  private:
    std::size_t indexOf(std::string_view key) const;
    std::string locationValue(const IniFile& file, const std::string& key,
                              const std::string& fallback) const;
    void readLocationSection(const IniFile& file, bool keepHeld);
    std::string derivedZip_;
    int currentYear_;
    std::vector<SettingValue> values_;
    std::vector<std::string> transactionTypes_;
    std::string suffix_;
    struct LocationState {
        std::string suffix;
        std::vector<std::string> transactionTypes;
    };
    std::optional<LocationState> atLoad_;  // taken by the first run after load()
};

// The archive name a company folder name gives before the imezipa setting replaces it, used by
// the company load and the retrieval alike. Blanks around the name are dropped; then ten or
// more characters -> the first eight + ".ZIP"; a name whose second-to-last character is '.'
// loses the dot (ABC24.P -> ABC24P.ZIP); any other name stays as it is. Characters, not
// bytes: ČEBELA24.P (UTF-8) gives ČEBELA24.ZIP.
std::string derivedZipName(std::string_view folderName);

}  // namespace kvo
