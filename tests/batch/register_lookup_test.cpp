// kvo-batch --register-lookup end to end: the encrypted register in the folder named by TIRENA,
// its password encoded in the global settings (TirenaGeslo); found with the right password,
// "not found" with one warning line in the run log with a wrong one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/verbs.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/ini_file.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;

// The same key is written to the settings and used to encode the password, so the run can decode
// TirenaGeslo.
const DecoderKey kKey{0x4B1D, 0x2F0B, 0x0133};
// The first record of the register fixture.
constexpr const char* kTaxNumber = "18089195";

class RegisterLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder, named after the test.
        root = fs::temp_directory_path() /
               ("kvo-register-lookup-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder is removed first so that files left by an earlier run cannot affect this one.
        fs::remove_all(root);
        fs::create_directories(root / "area");
        fs::create_directories(root / "tirena");
        const fs::path fixture = fs::path(KVO_TEST_DATA_DIR) / "xbase" / "encrypted";
        for (const char* name : {"TIRENA.DBF", "TIRENA.NSX"}) {
            fs::copy_file(fixture / name, root / "tirena" / name);
            // copy_file keeps the fixture's permission bits, so owner write is added to make the
            // copies writable and removable in TearDown.
            fs::permissions(root / "tirena" / name, fs::perms::owner_write, fs::perm_options::add);
        }
        // VESTRAN names the area and TIRENA names the register folder.
        xbase::process::setEnvironmentVariable("VESTRAN", xbase::utf8Of(root / "area"));
        xbase::process::setEnvironmentVariable("TIRENA", xbase::utf8Of(root / "tirena"));
    }
    void TearDown() override {
        // Only TIRENA is cleared here; VESTRAN keeps its value for the next test's SetUp to
        // overwrite.
        xbase::process::setEnvironmentVariable("TIRENA", std::nullopt);
        fs::remove_all(root);
    }

    void writeGlobal(const std::string& registerPassword) {
        IniFile global(root / "KVO.dbf");
        global.writeInt("Setup", "KodSeme", kKey.seed);
        global.writeInt("Setup", "KodMnozitelj", kKey.multiplier);
        global.writeInt("Setup", "KodPristevek", kKey.addend);
        // An empty password writes an empty TirenaGeslo instead of encoding an empty string.
        global.writeString("Setup", "TirenaGeslo",
                           registerPassword.empty() ? "" : encodeString(registerPassword, kKey));
    }
    // Every run appends the test's global settings file. out and err are members, so a second run
    // in the same test adds to the first run's output.
    int run(std::vector<std::string> args) {
        args.insert(args.end(), {"--global-ini", (root / "KVO.dbf").string()});
        const Options options = parseOptions(args);
        // The session writes to out and err, and startSession must run before registerLookup.
        BatchSession session(out, err);
        startSession(session, options, root);
        return registerLookup(session, options, out);
    }

    fs::path root;
    std::ostringstream out, err;
};

TEST_F(RegisterLookupTest, WithTheRightPasswordPrintsThePartnerFields) {
    writeGlobal("Reg!ster-2026");
    ASSERT_EQ(run({"--register-lookup", kTaxNumber}), 0) << err.str();
    const auto json = nlohmann::json::parse(out.str());
    EXPECT_EQ(json["popadavs"], kTaxNumber);
    EXPECT_EQ(json["popamat1"], "0012505000");
    EXPECT_EQ(json["popanazi"], "MIZARSTVO 0001");
    EXPECT_EQ(json["popakrnz"], "MIZARSTVO 000");
    EXPECT_EQ(json["popaziro"], "02650-6000002306");
    EXPECT_EQ(json["popaulca"], "Ulica talcev 113.0");
    EXPECT_EQ(json["popapost"], "5000");
    EXPECT_EQ(json["popaskis"], "S.12.0");
    // The answer holds twelve fields; eight of them are checked by value.
    EXPECT_EQ(json.size(), 12u);
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(RegisterLookupTest, AWrongPasswordAnswersNotFoundWithOneWarning) {
    writeGlobal("Napacno-geslo");
    // Exit code 2 means not found, which is the same result as an unknown tax number.
    EXPECT_EQ(run({"--register-lookup", kTaxNumber}), 2);
    // Standard output holds the run log: exactly the one warning, no partner.
    const std::string log = out.str();
    // The whole standard output is one line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(kTaxNumber), std::string::npos) << log;
    EXPECT_EQ(log.find("popadavs"), std::string::npos) << log;
    // The tax number appears in both out and err.
    EXPECT_NE(err.str().find(kTaxNumber), std::string::npos) << err.str();
}

TEST_F(RegisterLookupTest, AnUnknownTaxNumberOrNoPasswordIsNotFound) {
    writeGlobal("Reg!ster-2026");
    // With an unknown number nothing is printed, and out stays empty.
    EXPECT_EQ(run({"--register-lookup", "99999999"}), 2);
    EXPECT_TRUE(out.str().empty()) << out.str();
    // Without TirenaGeslo the encrypted table is not opened at all.
    writeGlobal("");
    // out is still empty after both runs, so the second run printed nothing either.
    EXPECT_EQ(run({"--register-lookup", kTaxNumber}), 2);
    EXPECT_TRUE(out.str().empty()) << out.str();
}

TEST(RegisterLookupOptions, TheVerbTakesTheTaxNumber) {
    const Options options = parseOptions({"--register-lookup", "12345678"});
    EXPECT_EQ(options.verb, "register-lookup");
    EXPECT_EQ(options.verbArgument, "12345678");
    // The verb without its tax number is a usage error.
    EXPECT_THROW(parseOptions({"--register-lookup"}), UsageError);
}

}  // namespace
}  // namespace kvo::batch
