/*
 * Splits the c_ID text into ';' entries and ','-fields, decides which location a run uses, and
 * writes the reading settings back. The suffix, the former suffix and the choice all ask
 * soleSourceLocation, so they agree on a one-entry list.
 */
#include "kvo/settings/source_locations.h"

#include <charconv>

#include "kvo/ui/ui.h"
#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

// Always returns at least one part: "" gives one empty part and "a;;b" gives "a", "", "b". The
// last find returns npos, so substr takes the rest.
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> sourceLocationEntries(std::string_view cId) {
    // Without this check splitAt would turn an empty c_ID into one empty entry, which would then
    // count as a sole location.
    if (cId.empty())
        return {};
    return splitAt(cId, ';');
}

SourceLocation parseSourceLocation(std::string_view entry) {
    std::vector<std::string> fields = splitAt(entry, ',');
    // Pads missing fields with empty text and drops extra ones: "7,Ljubljana" gives ID "7", name
    // "Ljubljana" and an empty difference.
    fields.resize(3);
    return {std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
}

std::optional<SourceLocation> soleSourceLocation(std::string_view cId) {
    const std::vector<std::string> entries = sourceLocationEntries(cId);
    if (entries.size() != 1)
        return std::nullopt;
    return parseSourceLocation(entries.front());
}

std::string loadedLocationSuffix(std::string_view cId, bool idpopa) {
    if (!idpopa)
        return {};
    if (const std::optional<SourceLocation> sole = soleSourceLocation(cId))
        return sole->id;
    return std::string(cId);
}

std::optional<std::string> formerLocationSuffix(std::string_view cId, bool idpopa) {
    const std::optional<SourceLocation> sole = soleSourceLocation(cId);
    // With IDPOPA off the former text is empty, so a sole "7" gives "". With it on, "7,Ljubljana"
    // gives "7,Ljubljana", while a bare "7" equals its ID and gives nothing.
    std::string former = idpopa ? std::string(cId) : std::string();
    if (!sole || former == sole->id)
        return std::nullopt;
    return former;
}

LocationChoice chooseSourceLocation(std::string_view cId, Ui& ui) {
    LocationChoice choice;
    if (std::optional<SourceLocation> sole = soleSourceLocation(cId)) {
        choice.id = std::move(sole->id);
        choice.difference = std::move(sole->difference);
        return choice;
    }
    const std::vector<std::string> entries = sourceLocationEntries(cId);
    if (entries.empty())
        return choice;
    // The first entry's ID stands when the window gives nothing or an index outside the list; the
    // difference stays empty then.
    choice.id = parseSourceLocation(entries.front()).id;
    choice.chosen = true;
    const auto picked = ui.chooseSourceLocation(entries);
    if (picked && *picked < entries.size()) {
        SourceLocation location = parseSourceLocation(entries[*picked]);
        choice.id = std::move(location.id);
        choice.difference = std::move(location.difference);
    }
    return choice;
}

int numberDifference(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // " +12 " gives 12 and " -3" gives -3, while "12a", an empty text or a value beyond int gives
    // 0.
    return ec == std::errc() && ptr == end && !text.empty() ? value : 0;
}

std::string withTrailingSeparator(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() == '\\' || out.back() == '/')
        return out;
    // "C:\data" becomes "C:\data\" and "/srv/data" becomes "/srv/data/". A text with no separator
    // at all gets '/'.
    out += out.find('\\') != std::string::npos ? '\\' : '/';
    return out;
}

ReadingSettings readingSettingsOf(const CompanySettings& settings) {
    return {settings.text("izvor"), settings.text("imezipa"), settings.flag("FTPprenos"),
            settings.text("c_ID")};
}

void storeReadingSettings(const ReadingSettings& values, CompanySettings& settings,
                          IniFile& companyFile) {
    // All file writes come before any change to settings, so a write that throws leaves settings
    // as they were.
    const std::string izvor = withTrailingSeparator(values.izvor);
    const std::string cId = xbase::upperUtf8(values.cId);
    companyFile.writeString(kSetupSection, "Izvor", izvor);
    companyFile.writeString(kSetupSection, "Imezipa", values.imezipa);
    companyFile.writeBool(kSetupSection, "FTPprenos", values.ftpPrenos);
    companyFile.writeString(kSetupSection, "c_ID", cId);
    settings.set("izvor", izvor);
    settings.set("imezipa", values.imezipa);
    settings.set("FTPprenos", values.ftpPrenos);
    settings.set("c_ID", cId);
}

void storeArchiveLocation(std::string_view izvor, std::string_view imezipa,
                          CompanySettings& settings, IniFile& companyFile) {
    const std::string folder = withTrailingSeparator(izvor);
    companyFile.writeString(kSetupSection, "izvor", folder);
    companyFile.writeString(kSetupSection, "imezipa", imezipa);
    settings.set("izvor", folder);
    settings.set("imezipa", std::string(imezipa));
}

}  // namespace kvo
