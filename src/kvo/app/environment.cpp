/*
 * Turns the VESTRAN and TIRENA variables and the registry's window position into an Environment,
 * reporting problems through the Ui. Data roots go through normaliseArea: areaEntries applies it
 * to every ';'-separated entry, while createEnvironment applies it to the first entry only.
 * resolvePath looks a path up case-blind through the native file system and falls back to the text
 * itself.
 */
#include "kvo/app/environment.h"

#include "kvo/settings/global_settings.h"
#include "kvo/settings/registry.h"
#include "kvo/ui/ui.h"
#include "xbase/codepage/codepage.h"
#include "xbase/file.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

char separatorOf(std::string_view text) {
    return text.find('\\') != std::string_view::npos ? '\\' : '/';
}

}  // namespace

// The separator is chosen from the trimmed entry, so " c:\data " becomes "C:\DATA\", and an empty
// entry becomes "/".
std::string normaliseArea(std::string_view entry) {
    std::string root(trimBlanks(entry));
    const char sep = separatorOf(root);
    if (root.empty() || root.back() != sep)
        root.push_back(sep);
    return xbase::upperUtf8(root);
}

// The loop also runs when start equals the size, so a last entry without a trailing ';' is read;
// "a;;b" yields two roots because blank entries are dropped.
std::vector<std::string> areaEntries(std::string_view areaList) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= areaList.size()) {
        const auto end = std::min(areaList.find(';', start), areaList.size());
        const auto item = trimBlanks(areaList.substr(start, end - start));
        if (!item.empty())
            out.push_back(normaliseArea(item));
        start = end + 1;
    }
    return out;
}

std::filesystem::path resolvePath(std::string_view text) {
    std::filesystem::path path = xbase::pathFromUtf8(text);
    if (const auto found = xbase::FileSystem::native().find(path))
        return *found;
    return path;
}

Environment createEnvironment(const StartupSources& sources, Registry& registry, Ui& ui) {
    Environment env;
    env.progDir = sources.progDir;
    env.tempDir = sources.tempDir;
    env.areaList = sources.getenv("VESTRAN");
    // A missing VESTRAN only sets endRequested; the rest of the environment is still filled, with
    // an empty data root.
    if (env.areaList.empty()) {
        ui.message("",
                   "Environment spremenljivka VESTRAN ni definirana.\rIzvajanje programa ni možno.",
                   MessageKind::Error);
        env.endRequested = true;
    }
    env.globalIni = env.progDir / std::string(kGlobalSettingsFile);
    const std::string_view list = env.areaList;
    // The data root is always the first entry of VESTRAN, even when that entry is blank (it then
    // becomes "/").
    env.dataRoot = list.empty() ? std::string() : normaliseArea(list.substr(0, list.find(';')));
    // A data root that is not a folder only produces a plain message, and start-up goes on.
    if (!env.areaList.empty() && !std::filesystem::is_directory(resolvePath(env.dataRoot))) {
        ui.message("", "Mapa s podatki " + env.dataRoot + " ne obstaja.", MessageKind::Plain);
    }
    const std::string tirena = sources.getenv("TIRENA");
    if (!tirena.empty()) {
        env.tirenaDir = tirena;
        const char sep = separatorOf(tirena);
        // TIRENA is known to be non-empty at this point, so back() has a character to read.
        if (env.tirenaDir.back() != sep)
            env.tirenaDir.push_back(sep);
    }
    env.indexType = IndexKind::Cdx;
    env.winTop = registry.readInt("sc_top").value_or(-1);
    env.winLeft = registry.readInt("sc_left").value_or(-1);
    return env;
}

}  // namespace kvo
