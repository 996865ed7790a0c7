/*
 * Checks how a company is found and loaded. preselectLastUsed picks the area and company from the
 * global settings, and indexKindOf derives the index format from the folder name. selectCompany
 * reads the company's type, variant and transaction types, and loadCompany prepares the settings
 * file and conversion table. The fixture builds a data root with the books builder in a per-test
 * temp folder, so each test starts from freshly written tables. Refusals show up as ScriptedUi
 * messages, while unreadable index files throw xbase::Error.
 */
#include "kvo/store/company_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "books/books_builder.h"
#include "kvo/app/routines.h"
#include "kvo/ui/scripted_ui.h"
#include "xbase/error.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

// The first page opens on the last area and company used; the window only shows the choice.
TEST(PreselectLastUsedTest, TakesSkupnoAndUserdirWhenTheyAreListed) {
    // Two areas: a1 holds ABC24.P, and a2 holds XYZ23.P and QRS24.P.
    const fs::path root = fs::temp_directory_path() / "kvo-preselect";
    fs::remove_all(root);
    for (const char* folder : {"a1/ABC24.P", "a2/XYZ23.P", "a2/QRS24.P"})
        fs::create_directories(root / folder);
    // The assertions append a company name straight to these strings and end with their last
    // character, so the normalised form ends in a separator.
    const std::string area1 = normaliseArea((root / "a1").string());
    const std::string area2 = normaliseArea((root / "a2").string());
    struct Case {
        std::string skupno, userdir;
        std::string dataRoot;
        const char* company;  // nullptr: nothing selected
    };
    // Skupno set to a2 with XYZ23.P listed there selects it. ABC24.P lives only in a1, so the area
    // becomes a2 but nothing is chosen. An unknown Skupno falls back to the first area in
    // areaList, where ABC24.P is found. An empty Userdir never selects.
    const Case cases[] = {
        {area2, "XYZ23.P", area2, "XYZ23.P"},
        {area2, "ABC24.P", area2, nullptr},          // not in the list of that area
        {"/nowhere/", "ABC24.P", area1, "ABC24.P"},  // Skupno not an area: the first one
        {area1, "", area1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skupno + " " + c.userdir);
        Environment env;
        // Areas are joined with ';'. a1 is listed first and is the fallback in the third case.
        env.areaList = (root / "a1").string() + ";" + (root / "a2").string();
        env.dataRoot = area1;
        GlobalSettings global;
        global.skupno = c.skupno;
        global.userdir = c.userdir;
        CompanyContext ctx;
        // The return value tells whether a company was selected.
        EXPECT_EQ(preselectLastUsed(env, global, ctx), c.company != nullptr);
        EXPECT_EQ(env.dataRoot, c.dataRoot);
        // The Skupno entry is appended to the company list in every case, whether a company is
        // selected or not.
        EXPECT_EQ(env.companyList.back(), kSkupnoEntry);
        if (c.company) {
            EXPECT_EQ(ctx.companyName, c.company);
            // The separator the data root uses.
            EXPECT_EQ(ctx.companyDir, c.dataRoot + c.company + c.dataRoot.back());
        } else {
            EXPECT_TRUE(ctx.companyName.empty());
        }
    }
    fs::remove_all(root);
}

TEST(IndexKindOfTest, FollowsTheFolderExtension) {
    struct Case {
        const char* dir;
        IndexKind kind;
    };
    // A folder extension of ._ followed by P, O, D, Z or B means CDX, and lowercase counts too.
    // Any other letter after ._, a longer extension such as ._PX, or a plain extension such as .P
    // means NSX. Paths with either slash work.
    for (const Case c :
         {Case{"/DATA/ABC24._P/", IndexKind::Cdx}, Case{"D:\\X\\ABC._O\\", IndexKind::Cdx},
          Case{"/DATA/abc._d/", IndexKind::Cdx}, Case{"/DATA/ABC._Z/", IndexKind::Cdx},
          Case{"/DATA/ABC._B/", IndexKind::Cdx}, Case{"/DATA/ABC._G/", IndexKind::Nsx},
          Case{"/DATA/ABC._R/", IndexKind::Nsx}, Case{"/DATA/ABC24.P/", IndexKind::Nsx},
          Case{"/DATA/ABC._PX/", IndexKind::Nsx}}) {
        EXPECT_EQ(indexKindOf(c.dir), c.kind) << c.dir;
    }
}

class CompanyLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name makes the temp folder unique per test.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::temp_directory_path() / ("kvo-load-" + name);
        fs::remove_all(root);
        // Appending an empty component leaves a trailing separator, so folder names can be
        // appended to dataRoot directly.
        env.dataRoot = (root / "").string();
    }
    void TearDown() override {
        // Tables are closed before the folder is removed, so no file is held open.
        dm.closeAllTables();
        fs::remove_all(root);
    }
    books::BuiltCompany build(books::CompanyOptions options) {
        // buildDataRoot gets a single option set, so the first built company is the only one.
        return books::buildDataRoot(root, {options}).front();
    }
    std::string read(const fs::path& file) {
        // Binary mode keeps CRLF line ends intact for an exact comparison.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
    Environment env;
    CompanyContext ctx;
    DataModule dm;
    ScriptedUi ui;
    // A fixed date makes the business year the load derives predictable: 2026 here.
    const xbase::Date today = xbase::Date::fromYmd(2026, 12, 13);
};

TEST_F(CompanyLoadTest, SelectionReadsTypeVariantAndTransactionTypes) {
    books::CompanyOptions options;
    options.facts.firmKind = "O";
    options.withOrgeVari = true;
    options.withVstrVari = true;
    options.facts.orgVariant = "0003";
    const auto company = build(options);
    selectCompany(env, "ABC24._P", ctx);
    EXPECT_EQ(ctx.companyDir, env.dataRoot + "ABC24._P" + env.dataRoot.back());
    // The builder puts POPA in the company folder itself, so popaDir equals companyDir.
    EXPECT_EQ(ctx.popaDir, ctx.companyDir);
    EXPECT_EQ(ctx.typeCode, "O");
    EXPECT_EQ(ctx.orgVariant, "0003");
    std::vector<std::string> codes;
    for (const auto row : ctx.transactionTypes.rows())
        codes.push_back(ctx.transactionTypes.text(row, 0));
    // The first row has an empty code and carries the default description, ahead of 01 to 03.
    EXPECT_EQ(codes, (std::vector<std::string>{"", "01", "02", "03"}));
    EXPECT_EQ(ctx.transactionTypes.text(*ctx.transactionTypes.rows().begin(), 1),
              "Privzeta vrsta prometa");
}

TEST_F(CompanyLoadTest, ANewCompanyGetsItsSettingsFileAndConversionTable) {
    build({});
    selectCompany(env, "ABC24._P", ctx);
    // With no kvoini.dbf yet, the company counts as new. The load writes that file and the
    // conversion table with a CDX index, since ._P folders use CDX.
    ASSERT_TRUE(loadCompany(env, ctx, dm, ui, today));
    EXPECT_TRUE(ctx.newCompanyFile);
    EXPECT_EQ(env.indexExt(), ".CDX");
    EXPECT_EQ(ctx.zipName, "ABC24._P");  // the folder name keeps its form
    EXPECT_EQ(ctx.sourceDir, "c:\\");
    EXPECT_EQ(ctx.businessYear, 2026);
    EXPECT_EQ(ctx.firma.taxNumber, "12345678");
    const std::string settings = read(root / "ABC24._P" / "kvoini.dbf");
    // rfind at position 0 is a starts-with test: the file must begin with these lines, in this
    // order and with CRLF ends.
    EXPECT_EQ(
        settings.rfind("[Setup]\r\nIzvor=c:\\\r\nImezipa=ABC24._P\r\nPoslovnoLeto=2026\r\n", 0),
        0u);
    EXPECT_TRUE(xbase::FileSystem::native().find(root / "ABC24._P" / "kvokonv.dbf"));
    EXPECT_TRUE(xbase::FileSystem::native().find(root / "ABC24._P" / "kvokonv.cdx"));
    // A successful load shows no message.
    EXPECT_TRUE(ui.messages().empty());

    // A second load reads the file it wrote and keeps the conversion table.
    CompanyContext again;
    selectCompany(env, "ABC24._P", again);
    ASSERT_TRUE(loadCompany(env, again, dm, ui, today));
    // The second load finds the file the first one wrote, so the company is no longer new and
    // Imezipa is read back.
    EXPECT_FALSE(again.newCompanyFile);
    EXPECT_EQ(again.settings.text("imezipa"), "ABC24._P");
}

TEST_F(CompanyLoadTest, ACompanyWithoutTaxNumberIsRefusedAfterItsFilesArePrepared) {
    books::CompanyOptions options;
    options.withTaxNumber = false;
    build(options);
    selectCompany(env, "ABC24._P", ctx);
    // The refusal comes after kvoini.dbf is written, so that file is left behind.
    EXPECT_FALSE(loadCompany(env, ctx, dm, ui, today));
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{"V programu SELUN vnesi davčno številko firme.!!!"}));
    EXPECT_TRUE(fs::exists(root / "ABC24._P" / "kvoini.dbf"));
}

TEST_F(CompanyLoadTest, NoPartnerTableAnywhereIsRefused) {
    books::CompanyOptions options;
    options.omitTables = {"POPA"};
    build(options);
    selectCompany(env, "ABC24._P", ctx);
    // With POPA omitted, selection leaves popaDir empty, and the load stops before writing
    // anything.
    EXPECT_TRUE(ctx.popaDir.empty());
    EXPECT_FALSE(loadCompany(env, ctx, dm, ui, today));
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{"Ne najdem podatkov o poslovnih partnerjih."}));
    EXPECT_FALSE(fs::exists(root / "ABC24._P" / "kvoini.dbf"));
}

TEST_F(CompanyLoadTest, AMissingOrDamagedIndexFileStopsTheChoiceWithNothingWritten) {
    // Each check runs for a CDX folder and an NSX folder.
    for (const char* folder : {"ABC24._P", "XYZ24.P"}) {
        books::CompanyOptions options;
        options.folder = folder;
        const auto company = build(options);
        // First pass: the PERS index is missing. Second pass: the ORGE index is damaged.
        for (const bool damage : {false, true}) {
            const fs::path index = company.tables.at(damage ? "ORGE" : "PERS").index;
            if (damage) {
                // 700 copies of one byte replace the ORGE index, so the file is present but
                // selection must fail on it.
                std::ofstream(index, std::ios::binary | std::ios::trunc)
                    << std::string(700, '\x7f');
            } else {
                fs::rename(index, index.string() + ".away");
            }
            EXPECT_THROW(selectCompany(env, folder, ctx), xbase::Error) << folder << damage;
            // The PERS index is put back, so the damage pass fails only because of ORGE.
            if (!damage)
                fs::rename(index.string() + ".away", index);
            // Selection throws before any settings file is written.
            EXPECT_FALSE(xbase::FileSystem::native().find(company.folder / "kvoini.dbf"));
        }
    }
}

}  // namespace
}  // namespace kvo
