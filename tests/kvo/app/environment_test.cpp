/*
 * Exercises the startup environment: how area paths are normalised and how a semicolon-separated
 * list is split, and how createEnvironment combines environment variables, registry settings and
 * two fixed folders into an Environment. Variables come from a lookup function instead of the
 * process, so each test controls them; problems are shown as messages through a ScriptedUi, which
 * the tests read back.
 */
#include "kvo/app/environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kvo/settings/registry.h"
#include "kvo/ui/scripted_ui.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

// The lambda holds its own copy of the map, and an unset name returns an empty string, so "unset"
// and "set to empty" look the same to the code under test.
StartupSources sourcesWith(std::map<std::string, std::string> vars) {
    return {[vars](const char* name) {
                const auto it = vars.find(name);
                return it == vars.end() ? std::string() : it->second;
            },
            "/opt/kvo", "/tmp"};
}

TEST(EnvironmentTest, AreaEntriesAreTrimmedUpperCasedAndEndInASeparator) {
    // Trimmed, upper-cased, then a separator appended: "  d:\data\vestran  " becomes
    // "D:\DATA\VESTRAN\".
    EXPECT_EQ(normaliseArea("  d:\\data\\vestran  "), "D:\\DATA\\VESTRAN\\");
    EXPECT_EQ(normaliseArea("D:\\DATA\\"), "D:\\DATA\\");
    // The appended separator matches the one the text already uses, here '/'.
    EXPECT_EQ(normaliseArea(" /srv/knjige "), "/SRV/KNJIGE/");
    // Upper-casing covers letters outside ASCII as well.
    EXPECT_EQ(normaliseArea("c:\\šola"), "C:\\ŠOLA\\");
    // The list is split on ';', each piece is normalised, and empty pieces are dropped, so four
    // pieces give two entries.
    EXPECT_EQ(areaEntries("  d:\\data ; e:\\drugo\\;;"),
              (std::vector<std::string>{"D:\\DATA\\", "E:\\DRUGO\\"}));
}

TEST(EnvironmentTest, StartupTakesTheFirstAreaAndTheSavedPosition) {
    // The mixed case in the folder name makes the upper-cased dataRoot differ from the name on
    // disk.
    const fs::path root = fs::temp_directory_path() / "kvo-env-Root";
    fs::create_directories(root);
    MemoryRegistry registry;
    registry.writeInt("sc_top", 40);
    ScriptedUi ui;
    const Environment env = createEnvironment(
        sourcesWith({{"VESTRAN", "  " + root.string() + " ;/other/area"}, {"TIRENA", "/reg"}}),
        registry, ui);
    EXPECT_EQ(env.dataRoot, normaliseArea(root.string()));
    EXPECT_EQ(areaEntries(env.areaList).size(), 2u);
    // Whatever the case on disk. The root's text ends in a separator, which the runtime's
    // equivalence test on Windows does not take for the folder itself: "." names it.
    EXPECT_TRUE(fs::equivalent(resolvePath(env.dataRoot) / ".", root));
    EXPECT_TRUE(ui.messages().empty());
    // The global settings file is joined onto the first fixed folder of the sources.
    EXPECT_EQ(env.globalIni, fs::path("/opt/kvo/KVO.dbf"));
    // TIRENA is given a trailing separator but is not checked for existence.
    EXPECT_EQ(env.tirenaDir, "/reg/");
    EXPECT_EQ(env.indexExt(), ".CDX");
    // sc_top is read from the registry; a position that was never saved comes back as -1.
    EXPECT_EQ(env.winTop, 40);
    EXPECT_EQ(env.winLeft, -1);
    EXPECT_FALSE(env.endRequested);
    fs::remove_all(root);
}

TEST(EnvironmentTest, MissingVestranOrDataRootIsReported) {
    MemoryRegistry registry;
    ScriptedUi ui;
    // Without VESTRAN, one message is shown and the program is asked to end.
    const Environment none = createEnvironment(sourcesWith({}), registry, ui);
    EXPECT_TRUE(none.endRequested);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0],
              "Environment spremenljivka VESTRAN ni definirana.\rIzvajanje programa ni možno.");

    ScriptedUi ui2;
    // A data root that does not exist is reported with its normalised text, but endRequested stays
    // false, so startup continues.
    const Environment missing =
        createEnvironment(sourcesWith({{"VESTRAN", "/no/such/kvo/root"}}), registry, ui2);
    EXPECT_FALSE(missing.endRequested);
    ASSERT_EQ(ui2.messages().size(), 1u);
    EXPECT_EQ(ui2.messages()[0], "Mapa s podatki /NO/SUCH/KVO/ROOT/ ne obstaja.");
}

}  // namespace
}  // namespace kvo
