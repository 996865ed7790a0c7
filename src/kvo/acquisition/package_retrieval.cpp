/*
 * Finds the client's archive and hands it to the unpacker. The archive is either downloaded into
 * the temporary folder, or looked for at the company's location with the file dialog as a
 * fallback. It is then looked for again with findArchive, and only an archive found there is
 * unpacked. The result carries the location used and any location the user asked to remember.
 */
#include "kvo/acquisition/package_retrieval.h"

#include "kvo/acquisition/package_unpacker.h"
#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

// Only ASCII letters are folded, so "pers.zip" matches "PERS.ZIP", while other bytes, including
// multibyte UTF-8, must match exactly.
bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The archive file at a location, found without regard to case as on the suite's file system.
std::optional<std::filesystem::path> findArchive(const PackageLocation& at) {
    if (at.imezipa.empty())
        return std::nullopt;
    std::error_code ec;
    const std::filesystem::path exact = at.izvor / xbase::pathFromUtf8(at.imezipa);
    if (std::filesystem::is_regular_file(exact, ec))
        return exact;
    // The scan runs only when the exact name is absent, and any directory error ends it quietly
    // with no archive.
    for (std::filesystem::directory_iterator it(at.izvor, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (sameIgnoringAsciiCase(xbase::utf8Of(it->path().filename()), at.imezipa) &&
            it->is_regular_file(ec))
            return it->path();
    }
    return std::nullopt;
}

// The file dialog when the archive is not where the settings say.
void askForArchive(RetrievalResult& result, const RetrievalInput& input, Ui& ui) {
    ui.message("", kPackageNotFoundMessage, MessageKind::Plain);
    const auto picked = ui.chooseArchive(
        {result.location.izvor, result.location.imezipa, "ZIP datoteka|*.ZIP", "*.ZIP"});
    if (!picked)
        return;
    const PackageLocation chosen{picked->parent_path(), picked->filename().string()};
    // Only a changed file name leads to the remember question; a new folder with the same name is
    // used for this run but never remembered.
    if (chosen.imezipa != result.location.imezipa &&
        ui.askOkCancel(kRememberNameCaption, kRememberNameQuestion)) {
        result.remember = chosen;
        if (input.remember)
            input.remember(chosen);
    }
    result.location = chosen;
}

}  // namespace

RetrievalResult retrievePackage(const RetrievalInput& input, Ui& ui,
                                const PackageDownloader& download) {
    RetrievalResult result;
    result.location = input.location;
    // After a failed download, izvor stays the company's folder but imezipa is already <base>.ZIP,
    // so the lookup below searches there for that name and no dialog is shown.
    if (!input.serviceTaxNumber.empty() && input.ftpPrenos) {
        ui.showRunLog();
        result.location.imezipa = input.baseName + ".ZIP";
        const DownloadRequest request{input.serviceTaxNumber, input.baseName,
                                      input.tempDir / xbase::pathFromUtf8(result.location.imezipa)};
        if (download(request))
            result.location.izvor = input.tempDir;
    } else if (!findArchive(result.location)) {
        askForArchive(result, input, ui);
    }
    const auto archive = findArchive(result.location);
    if (!archive)
        return result;
    result.found = true;
    UnpackOutcome outcome =
        unpackPackage(*archive, input.unpackDir, input.archivePassword, ui, input.limits);
    result.unpacked = outcome.unpacked;
    result.entries = std::move(outcome.entries);
    return result;
}

}  // namespace kvo
