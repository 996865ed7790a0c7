#pragma once
// What the end-to-end tests of kvo-batch start from: a scratch folder named after the running
// test, VESTRAN and the temporary folder pointing into it (no register), and global settings
// that hold the package password encoded as an installation keeps it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../support/child_process.h"
#include "../support/test_environment.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch::test {

using kvo::test::buildProgram;
using kvo::test::ChildProcess;
using kvo::test::ChildStreams;
using kvo::test::redirectTempdirForTest;
using kvo::test::restoreTempdir;
using kvo::test::runProgram;
using kvo::test::ScopedVariable;

inline const std::string kPassword = "Geslo-paketa-17ch";
inline const DecoderKey kKey{0x0A0B, 0x3C3D, 0x0707};

// Returns the new, empty scratch folder `prefix` (UTF-8) + test name (with "tmp" inside); its
// KVO.dbf carries the package password.
inline std::filesystem::path prepareScratch(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    // Beside the scratch folders of earlier tests, not in one of them.
    restoreTempdir();
    // The process id keeps runs of the same test in several checkouts apart.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        xbase::pathFromUtf8(prefix + name + "-" + std::to_string(xbase::process::id()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "tmp");
    xbase::process::setEnvironmentVariable("VESTRAN", xbase::utf8Of(root / "area"));
    redirectTempdirForTest(root / "tmp");
    xbase::process::setEnvironmentVariable("TIRENA", std::nullopt);
    IniFile global(root / "KVO.dbf");
    global.writeString("Setup", "ArhivGeslo", encodeString(kPassword, kKey));
    global.writeInt("Setup", "KodSeme", kKey.seed);
    global.writeInt("Setup", "KodMnozitelj", kKey.multiplier);
    global.writeInt("Setup", "KodPristevek", kKey.addend);
    return root;
}

}  // namespace kvo::batch::test
