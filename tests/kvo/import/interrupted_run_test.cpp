// What the next run finds of a stopped one: the stopped run's log spool written out as its two
// log files and closed with the line that says so (once, even when found twice), a spool a live
// run holds or one of another company left alone, the tables with an unfinished journal, and
// the settings file's temporaries a stopped save left. Logs of runs that share a second never
// replace one another.

#include "kvo/import/interrupted_run.h"

#include <gtest/gtest.h>

#include "kvo/import/run_logs.h"
#include "xbase/io/memory_file_system.h"

namespace kvo {
namespace {

class InterruptedRunTest : public ::testing::Test {
  protected:
    void write(const std::string& path, const std::string& bytes) {
        auto f = fs.create(path, xbase::OpenMode::ReadWrite);
        f->writeAt(0, bytes.data(), bytes.size());
    }
    std::string read(const std::string& path) {
        auto f = fs.open(path, xbase::OpenMode::ReadOnly);
        std::string bytes(static_cast<std::size_t>(f->size()), '\0');
        f->readAt(0, bytes.data(), bytes.size());
        return bytes;
    }
    InterruptedRun find() { return findInterruptedRun(fs, "/logs", "ABC24.P", {"/area/ABC24.P"}); }

    xbase::MemoryFileSystem fs;
    const std::string header = "Dodajanje podatkov za uporabnika ABC24.P\r\n";
};

TEST_F(InterruptedRunTest, WritesTheStoppedRunsLogOutOnce) {
    // Stopped in the middle of a line (the spool is in the log's code page).
    write("/logs/PRENOS_20240315143005.part", header + "Dodan ra\xe8un \x9atevilka 240001\r\nDod");
    const InterruptedRun found = find();
    EXPECT_EQ(found.stamps, std::vector<std::string>{"20240315143005"});
    EXPECT_FALSE(fs.find("/logs/PRENOS_20240315143005.part"));
    EXPECT_EQ(
        read("/logs/PRENOS_20240315143005.log"),
        header + "Dodan ra\xe8un \x9atevilka 240001\r\nDod\r\n\r\nPrenos je bil prekinjen.\r\n");
    EXPECT_EQ(read("/logs/PRENOS_NAPAKE_20240315143005.log"), "Prenos je bil prekinjen.\r\n");
    ASSERT_EQ(found.notes().size(), 2u);
    EXPECT_EQ(found.notes()[0],
              "Najden prekinjen prenos, dnevnik zapisan v PRENOS_20240315143005.log.");

    // Stopped again after the closing line and the error list went in, before the rename: not
    // closed twice, and the error list it left is taken as its own.
    const std::string closed = read("/logs/PRENOS_20240315143005.log");
    fs.rename("/logs/PRENOS_20240315143005.log", "/logs/PRENOS_20240315143005.part");
    EXPECT_EQ(find().stamps, std::vector<std::string>{"20240315143005"});
    EXPECT_EQ(read("/logs/PRENOS_20240315143005.log"), closed);
    EXPECT_FALSE(fs.find("/logs/PRENOS_20240315143005_2.log"));
}

TEST_F(InterruptedRunTest, NeverReplacesALogOfTheSameSecond) {
    // A finished run's logs under the stamp a stopped run's spool also has.
    write("/logs/PRENOS_20240315143005.log", header + "finished\r\n");
    write("/logs/PRENOS_NAPAKE_20240315143005.log", "an error\r\n");
    write("/logs/PRENOS_20240315143005.part", header + "stopped\r\n");
    const InterruptedRun found = find();
    EXPECT_EQ(found.stamps, std::vector<std::string>{"20240315143005_2"});
    EXPECT_EQ(read("/logs/PRENOS_20240315143005.log"), header + "finished\r\n");
    EXPECT_EQ(read("/logs/PRENOS_NAPAKE_20240315143005.log"), "an error\r\n");
    EXPECT_EQ(read("/logs/PRENOS_20240315143005_2.log"),
              header + "stopped\r\n\r\nPrenos je bil prekinjen.\r\n");
    EXPECT_EQ(found.notes()[0],
              "Najden prekinjen prenos, dnevnik zapisan v PRENOS_20240315143005_2.log.");

    // A rerun that starts while another run's spool has its stamp and ends in the same second
    // as the runs before: its own spool, and logs under the next free stamp.
    auto live = fs.create("/logs/PRENOS_20240315143005.part", xbase::OpenMode::ReadWrite);
    live->writeAt(0, header.data(), header.size());
    RunLogSpool spool(fs, "/logs", "20240315143005");
    spool.append("rerun");
    spool.append("rerun end");
    EXPECT_TRUE(fs.find("/logs/PRENOS_20240315143005_2.part"));
    RunState run;
    run.errors = {"rerun error"};
    const LogFiles logs = writeLogFiles(fs, "/logs", "20240315143005", spool, run);
    EXPECT_EQ(logs.stamp, "20240315143005_3");
    EXPECT_EQ(read("/logs/PRENOS_20240315143005_3.log"), "rerun\r\nrerun end\r\n");
    EXPECT_EQ(read("/logs/PRENOS_NAPAKE_20240315143005_3.log"), "rerun error\r\n");
    EXPECT_EQ(read("/logs/PRENOS_20240315143005.part"), header);
    EXPECT_EQ(read("/logs/PRENOS_20240315143005_2.log"),
              header + "stopped\r\n\r\nPrenos je bil prekinjen.\r\n");
}

TEST_F(InterruptedRunTest, LeavesLiveRunsAndOtherCompaniesAndNamesUnfinishedTables) {
    write("/logs/PRENOS_20240315143005.part", "Dodajanje podatkov za uporabnika XYZ24.P\r\n");
    auto live = fs.create("/logs/PRENOS_20240315150000.part", xbase::OpenMode::ReadWrite);
    live->writeAt(0, header.data(), header.size());
    ASSERT_TRUE(live->tryLock(kRunLogOwnerLock, 1, true));
    write("/area/ABC24.P/RACN.DBF-0123456789abcdef.kvj", "journal bytes");
    write("/area/ABC24.P/RACP.DBF-0123456789abcdef.kvj", "link bytes");
    write("/area/ABC24.P/STRO.DBF-fedcba9876543210.kvj", "");  // a finished transaction's

    const InterruptedRun found = find();
    EXPECT_TRUE(found.stamps.empty());
    EXPECT_TRUE(fs.find("/logs/PRENOS_20240315143005.part"));
    EXPECT_TRUE(fs.find("/logs/PRENOS_20240315150000.part"));
    EXPECT_EQ(found.tables, (std::vector<std::string>{"RACN.DBF", "RACP.DBF"}));
    ASSERT_EQ(found.notes().size(), 2u);
    EXPECT_EQ(found.notes()[0],
              "Nedokončani zapisi prekinjenega prenosa so razveljavljeni: RACN.DBF, RACP.DBF.");

    EXPECT_TRUE(findInterruptedRun(fs, "/logs", "NIC24.P", {}).notes().empty());
}

// A run stopped between making its spool and writing its first line leaves a spool that names
// no run: it goes, unless a live run holds it.
TEST_F(InterruptedRunTest, RemovesASpoolStoppedBeforeItsFirstLine) {
    write("/logs/PRENOS_20240315143005.part", "");
    write("/logs/PRENOS_20240315143006.part", "Dodajanje podatkov za upo");
    auto live = fs.create("/logs/PRENOS_20240315150000.part", xbase::OpenMode::ReadWrite);
    ASSERT_TRUE(live->tryLock(kRunLogOwnerLock, 1, true));

    EXPECT_FALSE(find().found());
    EXPECT_FALSE(fs.find("/logs/PRENOS_20240315143005.part"));
    EXPECT_FALSE(fs.find("/logs/PRENOS_20240315143006.part"));
    EXPECT_TRUE(fs.find("/logs/PRENOS_20240315150000.part"));
    EXPECT_FALSE(fs.find("/logs/PRENOS_20240315143005.log"));
}

TEST_F(InterruptedRunTest, RemovesSettingsTemporariesAStoppedSaveLeft) {
    write("/area/ABC24.P/kvoini.dbf", "[Setup]\r\n");
    write("/area/ABC24.P/kvoini.dbf.0123abcd.tmp", "[Setup]\r\nDDV2013=1\r\n");
    auto saving = fs.create("/area/ABC24.P/kvoini.dbf.4567cdef.tmp", xbase::OpenMode::ReadWrite);
    ASSERT_TRUE(saving->tryLock(0x10000000000ull, 1, true));
    find();
    EXPECT_FALSE(fs.find("/area/ABC24.P/kvoini.dbf.0123abcd.tmp"));
    EXPECT_TRUE(fs.find("/area/ABC24.P/kvoini.dbf.4567cdef.tmp"));
    EXPECT_TRUE(fs.find("/area/ABC24.P/kvoini.dbf"));
}

}  // namespace
}  // namespace kvo
