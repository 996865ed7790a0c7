#pragma once
// The process environment: the folders the program works in, the data areas named by VESTRAN,
// the index kind of the current company and the remembered window position. Filled once at
// start-up; only the data root, the index kind and the company list change later.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

class Registry;
class Ui;

// Index files of a company: FoxPro compound (.CDX) or NSX (.NSX).
enum class IndexKind { Cdx = 2, Nsx = 3 };

// Decoded index pages each tag of the books and of a package keeps between operations: enough
// for the upper levels and the pages a document touches, while a run over any number of
// documents keeps its memory flat.
inline constexpr std::size_t kIndexCachePages = 1024;

inline std::string indexExtension(IndexKind kind) {
    return kind == IndexKind::Cdx ? ".CDX" : ".NSX";
}

struct Environment {
    std::filesystem::path progDir;  // folder of the program
    std::filesystem::path tempDir;  // the user's temporary folder
    std::string areaList;           // VESTRAN as it stands: data roots separated by ';'
    std::string dataRoot;  // the data area in use: trimmed, upper-cased, ending in a separator
    std::filesystem::path globalIni;  // progDir + "KVO.dbf"
    std::string tirenaDir;            // TIRENA with a trailing separator; empty when not set
    bool tirenaOk = false;            // the register table is open
    IndexKind indexType = IndexKind::Cdx;
    int winTop = -1;
    int winLeft = -1;
    std::vector<std::string> companyList;
    bool endRequested = false;  // start-up found VESTRAN missing: the program must end

    std::string indexExt() const { return indexExtension(indexType); }
};

// Where start-up reads from; tests give their own.
struct StartupSources {
    std::function<std::string(const char* name)> getenv;  // empty text when not set
    std::filesystem::path progDir;
    std::filesystem::path tempDir;
};

// Start-up of the process environment: folders, data areas (messages when VESTRAN is missing or
// the data root does not exist), index kind CDX, window position from the registry. The
// register is opened separately (register/).
Environment createEnvironment(const StartupSources& sources, Registry& registry, Ui& ui);

// One entry of VESTRAN made into a data root: blanks trimmed at both ends, a trailing separator
// added, upper-cased. The separator is the one the entry already uses ('\' or '/'), else '/'.
std::string normaliseArea(std::string_view entry);
// Every ';'-separated entry of VESTRAN, normalised; empty entries dropped.
std::vector<std::string> areaEntries(std::string_view areaList);

// A folder or file named by text whose case may differ from the disk (the books come from a
// file system that ignores case): the existing path that matches case-blind, else the text
// as a path.
std::filesystem::path resolvePath(std::string_view text);

}  // namespace kvo
