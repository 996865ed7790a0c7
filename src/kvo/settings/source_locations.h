#pragma once
// The client's source locations (setting c_ID) and where the package is read from (izvor,
// imezipa, FTPprenos): the list's form, the choice a run makes from it, and the keys the
// reading-settings dialog and the retrieval write back.
//
// c_ID holds entries separated by ';', each "ID[,description[,difference]]". A client with
// one location (or none) needs no choice; with two or more the user picks one per run.
//
// A single location is that location in every respect: its ID is the transfer mark and the
// location suffix L, its difference shifts the numbers, exactly as when the same entry is
// chosen from a longer list. So the partners and documents a client transferred with one
// location are found again once a second location joins the list. soleSourceLocation() is the
// one place that says which location a list names without a choice.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvo/settings/company_settings.h"
#include "kvo/settings/ini_file.h"

namespace kvo {

class Ui;

struct SourceLocation {
    std::string id;          // field 1: the whole entry when it has no comma
    std::string name;        // field 2, may be empty
    std::string difference;  // field 3 as written, empty when absent
};

// The ';'-separated entries of a c_ID text as they are stored (an empty text has none; empty
// entries between separators are kept, so "1;" is two entries).
std::vector<std::string> sourceLocationEntries(std::string_view cId);
// The ','-separated fields of one entry; fields beyond the third are ignored.
SourceLocation parseSourceLocation(std::string_view entry);

// The location a list names by itself: its only entry. None for an empty list and for two or
// more entries, where a run asks.
std::optional<SourceLocation> soleSourceLocation(std::string_view cId);

// The location suffix L of a company load: empty with IDPOPA off; with it on, the ID of the
// only location, or the whole list when it has two or more (no location is chosen yet; such a
// section normally does not exist, so the abroad types stay blank until a run chooses).
std::string loadedLocationSuffix(std::string_view cId, bool idpopa);

// The suffix that partner entries and the location's settings section carried before a single
// location counted as its own ID: the whole list with IDPOPA on, else none. Given only for a
// list of one entry whose former suffix differs from its ID; entries and sections of that form
// are looked for where the new ones are missing.
std::optional<std::string> formerLocationSuffix(std::string_view cId, bool idpopa);

// What a run uses: the location ID (the transfer mark and the location suffix) and the text
// of its number difference.
struct LocationChoice {
    std::string id;
    std::string difference;
    bool chosen = false;  // the list had two or more entries (the choice window was shown)
};

// The choice at the start of a run. No entry: no ID, no difference, nothing shown. One entry:
// its ID and difference, nothing shown. Two or more: Ui::chooseSourceLocation over the
// entries; the confirmed entry gives ID and difference, a closed window the first entry's ID
// and no difference.
LocationChoice chooseSourceLocation(std::string_view cId, Ui& ui);

// The difference text as an integer: optional blanks around an optional sign and decimal
// digits that fit an int; anything else (the empty text too) is 0.
int numberDifference(std::string_view text);

// A folder text made to end with a separator: a backslash when the text uses backslashes,
// else '/' (as data roots are). An empty text stays empty.
std::string withTrailingSeparator(std::string_view folder);

// What the reading-settings dialog edits.
struct ReadingSettings {
    std::string izvor;    // folder of the archive
    std::string imezipa;  // file name of the archive
    bool ftpPrenos = true;
    std::string cId;  // source locations
};

// The values the dialog opens with, from the loaded settings.
ReadingSettings readingSettingsOf(const CompanySettings& settings);

// "V redu" of the dialog: izvor made to end with a separator, c_ID upper-cased (the edit
// accepts only capitals), then Izvor, Imezipa, FTPprenos and c_ID written to section Setup of
// the company settings file and set in `settings`. Throws xbase::Error when the file cannot
// be written.
void storeReadingSettings(const ReadingSettings& values, CompanySettings& settings,
                          IniFile& companyFile);

// The archive location the user asked to remember after picking another file: izvor (with a
// trailing separator) and imezipa written to section setup and set in `settings`.
void storeArchiveLocation(std::string_view izvor, std::string_view imezipa,
                          CompanySettings& settings, IniFile& companyFile);

}  // namespace kvo
