// The run record over real books: every write of a table the data module opened, with the
// record before it, on file before the write can reach the books (at once outside a
// transaction, before the commit inside one); the settings keys changed; and a record cut or
// damaged by a crash read up to its last whole entry.

#include "kvo/import/run_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "books/books_builder.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/fields.h"
#include "xbase/error.h"
#include "xbase/index/indexed_table.h"
#include "xbase/journal/transaction.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

class RunRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kvo-run-record-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        books::CompanyOptions company;
        company.folder = "ABC24._P";
        built = books::buildDataRoot(root / "area", {company}).front();
        fs::create_directories(root / "logs");
        settingsFile = built.folder / "kvoini.dbf";
        IniFile(settingsFile).writeString("setup", "imezipa", "STARO.ZIP");
    }
    void TearDown() override {
        data.closeAllTables();
        if (!HasFailure())
            fs::remove_all(root);
    }

    std::unique_ptr<RunRecorder> start() {
        auto recorder = std::make_unique<RunRecorder>(
            xbase::FileSystem::native(), root / "logs", "20240315143005",
            built.folder.string() + "/", "ABC24._P",
            std::vector<RunRecorder::SettingsFile>{{settingsFile, true}});
        data.setCompany(root / "area", built.folder, built.kind);
        data.setObserver(recorder.get());
        data.openAllTables();
        return recorder;
    }

    RunRecord read(const fs::path& path) {
        return readRunRecord(xbase::FileSystem::native(), path);
    }
    std::size_t writesOf(const RunRecord& r, const std::string& code) {
        std::size_t n = 0;
        for (const RecordedWrite& w : r.writes)
            n += r.tables[w.table].code == code;
        return n;
    }

    fs::path root;
    books::BuiltCompany built;
    fs::path settingsFile;
    DataModule data;
};

TEST_F(RunRecordTest, WritesAreOnFileBeforeTheyCanReachTheBooks) {
    auto recorder = start();
    const fs::path file = recorder->path();
    EXPECT_EQ(file.filename().string(), "ZAPIS_PRENOSA_20240315143005.part");

    // The opening itself removed the partner with a blank code.
    const std::size_t cleaned = writesOf(read(file), "POPA");
    EXPECT_EQ(cleaned, 1u);
    // Outside a transaction the write goes to the file at once: so does its entry.
    xbase::DbfTable& popa = data.table(BookTable::Popa).table();
    popa.goTop();
    const std::uint32_t partner = popa.recno();
    const std::string was(popa.recordBytes());
    field::setText(popa, "POPAULCA", "Nova ulica 1");
    popa.commit();
    RunRecord r = read(file);
    ASSERT_EQ(writesOf(r, "POPA"), cleaned + 1);
    EXPECT_EQ(r.writes.back().recno, partner);
    EXPECT_EQ(r.writes.back().before, was);
    EXPECT_EQ(r.writes.back().after, std::string(popa.recordBytes()));

    // Inside one, the entries wait for the commit, and are there before the books change.
    bool recordedFirst = false;
    xbase::TransactionOptions options;
    options.beforeWriteOut = [&] {
        recorder->sync();
        recordedFirst = writesOf(read(file), "RACN") == 1;
    };
    xbase::Transaction txn(data.transactionMembers(), options);
    txn.begin();
    xbase::DbfTable& racn = data.table(BookTable::Racn).table();
    const std::uint32_t count = racn.recordCount();
    racn.append();
    field::setText(racn, "RACNCTRL", "240001");
    racn.post();
    EXPECT_EQ(writesOf(read(file), "RACN"), 0u);
    txn.commit();
    EXPECT_TRUE(recordedFirst);

    // The settings key the run wrote, with its value before.
    IniFile(settingsFile).writeString("setup", "imezipa", "PAKET.ZIP");
    data.closeAllTables();
    data.setObserver(nullptr);
    recorder->finish("20240315143107");
    EXPECT_FALSE(fs::exists(file));
    r = read(root / "logs" / "ZAPIS_PRENOSA_20240315143107.dat");
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.stamp, "20240315143107");
    const RecordedWrite& added = r.writes.back();
    EXPECT_TRUE(added.before.empty());
    EXPECT_EQ(added.recno, count + 1);
    for (const RecordedTable& t : r.tables) {
        if (t.code == "RACN") {
            EXPECT_EQ(t.countAtStart, count);
        }
    }
    ASSERT_EQ(r.settings.size(), 1u);
    ASSERT_EQ(r.settings[0].changes.size(), 1u);
    const SettingChange& c = r.settings[0].changes[0];
    EXPECT_EQ(c.key, "imezipa");
    EXPECT_EQ(c.before, "STARO.ZIP");
    EXPECT_EQ(c.after, "PAKET.ZIP");
}

TEST_F(RunRecordTest, ARecordCutOrDamagedByACrashReadsUpToItsLastWholeEntry) {
    auto recorder = start();
    xbase::DbfTable& racn = data.table(BookTable::Racn).table();
    for (const char* number : {"240001", "240002", "240003"}) {
        racn.append();
        field::setText(racn, "RACNCTRL", number);
        racn.commit();
    }
    data.closeAllTables();
    data.setObserver(nullptr);
    const fs::path file = recorder->path();
    recorder.reset();
    const std::string whole = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_EQ(writesOf(read(file), "RACN"), 3u);
    const auto rewrite = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    // A torn last entry is dropped.
    rewrite(whole.substr(0, whole.size() - 5));
    EXPECT_EQ(writesOf(read(file), "RACN"), 2u);
    // A damaged entry ends what can be trusted.
    std::string damaged = whole;
    const std::size_t second = damaged.find("240002");
    ASSERT_NE(second, std::string::npos);
    damaged[second] = '9';
    rewrite(damaged);
    EXPECT_EQ(writesOf(read(file), "RACN"), 1u);
    // Something else is no run record.
    rewrite("PRENOS");
    EXPECT_THROW(read(file), xbase::Error);
}

}  // namespace
}  // namespace kvo
