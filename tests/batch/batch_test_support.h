#pragma once
// What the end-to-end tests of kvo-batch start from: a scratch folder named after the running
// test, VESTRAN and TMPDIR pointing into it (no register), and global settings that hold the
// package password encoded as an installation keeps it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"

namespace kvo::batch::test {

inline const std::string kPassword = "Geslo-paketa-17ch";
inline const DecoderKey kKey{0x0A0B, 0x3C3D, 0x0707};

// Returns the new, empty scratch folder `prefix` + test name (with "tmp" inside); its KVO.dbf
// carries the package password.
inline std::filesystem::path prepareScratch(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    // The process id keeps runs of the same test in several checkouts apart.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / (prefix + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "tmp");
    ::setenv("VESTRAN", (root / "area").string().c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").string().c_str(), 1);
    ::unsetenv("TIRENA");
    IniFile global(root / "KVO.dbf");
    global.writeString("Setup", "ArhivGeslo", encodeString(kPassword, kKey));
    global.writeInt("Setup", "KodSeme", kKey.seed);
    global.writeInt("Setup", "KodMnozitelj", kKey.multiplier);
    global.writeInt("Setup", "KodPristevek", kKey.addend);
    return root;
}

}  // namespace kvo::batch::test
