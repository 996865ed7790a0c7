/*
 * Runs program start against a throw-away folder tree: a global settings file beside the program,
 * an environment served from a map, and a memory registry holding a window value. The same parts
 * are started twice, first with the default global file and then with one named explicitly. This
 * shows which file supplies Userdir and that the chosen path is kept.
 */
#include "kvo/startup/program_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "kvo/settings/registry.h"
#include "kvo/ui/scripted_ui.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

TEST(ProgramStartTest, EnvironmentGlobalSettingsAndAnAbsentRegister) {
    const fs::path dir = fs::temp_directory_path() / "kvo-program-start";
    fs::remove_all(dir);
    fs::create_directories(dir / "prog");
    fs::create_directories(dir / "area");
    fs::create_directories(dir / "tirena");
    // KVO.dbf here is INI text with CRLF line ends, read as the global settings when no other file
    // is named.
    std::ofstream(dir / "prog" / "KVO.dbf") << "[Setup]\r\nUserdir=BESIDE.P\r\n";
    std::ofstream(dir / "other.ini") << "[Setup]\r\nUserdir=CHOSEN.P\r\n";
    const std::map<std::string, std::string> vars{{"VESTRAN", (dir / "area").string()},
                                                  {"TIRENA", (dir / "tirena").string()}};
    // Names missing from the map answer an empty string.
    const StartupSources sources{[&vars](const char* name) {
                                     const auto it = vars.find(name);
                                     return it == vars.end() ? std::string() : it->second;
                                 },
                                 dir / "prog", dir / "tmp"};

    Session core;
    GlobalSettings global;
    BusinessRegister businessRegister;
    MemoryRegistry registry;
    registry.writeInt("sc_left", 12);
    ScriptedUi ui;
    const ProgramParts parts{core, global, businessRegister, registry, ui};

    startProgram(parts, sources);
    EXPECT_EQ(global.userdir, "BESIDE.P");
    // The registry's sc_left ends up in env.winLeft.
    EXPECT_EQ(core.env.winLeft, 12);
    EXPECT_FALSE(core.env.endRequested);
    // TIRENA points at an existing but empty folder, so the folder is taken while the register
    // stays closed.
    EXPECT_FALSE(core.env.tirenaDir.empty());
    EXPECT_FALSE(core.env.tirenaOk);  // the folder holds no register table
    EXPECT_FALSE(businessRegister.isOpen());

    // The second call reuses the same parts, so Userdir is overwritten with the named file's
    // value.
    startProgram(parts, sources, dir / "other.ini");
    EXPECT_EQ(global.userdir, "CHOSEN.P");
    EXPECT_EQ(core.env.globalIni, dir / "other.ini");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvo
