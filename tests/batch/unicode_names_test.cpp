// Names beyond ASCII wherever the import takes a path from text: the data area named by
// VESTRAN and by --area, the company folder, the archive named by --zip, the log folder and the
// temporary folder (the dry run's scratch copy) all lie under a folder whose name holds Č, Š
// and Ž, and the company folder's own name holds them too. The same import runs once inside
// the test and once as kvo-batch itself, whose command line carries the names.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;
using test::readFile;

class UnicodeNamesTest : public test::ImportTest {
  protected:
    void SetUp() override {
        root = test::prepareScratch("kvo-uvoz-ČŠŽ-čšž-");
        fs::create_directories(root / "logs");
        xbase::process::setEnvironmentVariable("DEBUG", std::nullopt);
    }

    // kvo-batch itself with `args`, its output and errors collected in a file under the root.
    int runProgram(const std::vector<std::string>& args, std::string& output) {
        const fs::path file = root / xbase::pathFromUtf8("izpis-Č.txt");
        fs::remove(file);
        test::ChildStreams streams;
        streams.output = file;
        streams.errorToOutput = true;
        const int status = test::runProgram(
            test::buildProgram(KVO_BINARY_DIR, "src/batch/kvo-batch"), args, streams);
        output = readFile(file);
        output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
        return status;
    }
};

TEST_P(UnicodeNamesTest, TheImportFindsWritesAndLogsUnderEveryName) {
    buildBooks();
    ASSERT_TRUE(fs::is_directory(company())) << xbase::utf8Of(company());
    const fs::path zip = zipPackage();
    const fs::path namedZip =
        root / xbase::pathFromUtf8("Paketi Čebelar") / xbase::pathFromUtf8("paket-Žiga.zip");
    fs::create_directories(namedZip.parent_path());
    fs::rename(zip, namedZip);

    // A dry run first: its scratch copy goes into the temporary folder.
    EXPECT_EQ(import(namedZip, {"--dry-run"}), 0) << err.str() << out.str();
    EXPECT_TRUE(logged("Dodan račun številka 240003")) << out.str();
    EXPECT_EQ(table("RACN.DBF").size(), 0u);

    EXPECT_LE(import(namedZip), 1) << err.str() << out.str();
    EXPECT_TRUE(logged("Dodan račun številka 240003")) << out.str();
    EXPECT_EQ(table("RACN.DBF").size(), 3u);
    int logs = 0;
    for (const auto& e : fs::directory_iterator(root / "logs"))
        logs += xbase::utf8Of(e.path().filename()).rfind("PRENOS_", 0) == 0;
    EXPECT_EQ(logs, 2);
    verifyIndexes();
}

TEST_P(UnicodeNamesTest, KvoBatchTakesTheNamesFromItsCommandLine) {
    buildBooks();
    const fs::path zip = zipPackage();
    const fs::path logs = root / xbase::pathFromUtf8("Dnevniki Šola");
    fs::create_directories(logs);
    std::string output;

    EXPECT_EQ(runProgram({"--list-companies", "--area", xbase::utf8Of(root / "area"),
                          "--global-ini", xbase::utf8Of(root / "KVO.dbf")},
                         output),
              0)
        << output;
    EXPECT_NE(output.find(std::string("\n") + folder() + "\n"), std::string::npos) << output;

    EXPECT_LE(runProgram(
                  {"--company", folder(), "--area", xbase::utf8Of(root / "area"), "--zip",
                   xbase::utf8Of(zip), "--global-ini", xbase::utf8Of(root / "KVO.dbf"), "--log-dir",
                   xbase::utf8Of(logs), "--answers", writeAnswers("selection ok to=240002\n")},
                  output),
              1)
        << output;
    // The answers file (under the same folder) stopped the selection at the second invoice.
    EXPECT_NE(output.find("Dodan račun številka 240002\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Dodan račun številka 240003"), std::string::npos) << output;
    EXPECT_EQ(table("RACN.DBF").size(), 2u);
    int written = 0;
    for (const auto& e : fs::directory_iterator(logs))
        written += xbase::utf8Of(e.path().filename()).rfind("PRENOS_", 0) == 0;
    EXPECT_EQ(written, 2);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, UnicodeNamesTest,
                         ::testing::Values("ČEŠNJA24._P", "ŽIČNICA24.P"), test::kindName);

}  // namespace
}  // namespace kvo::batch
