#pragma once
// The books of one company (both index kinds by the parameter's folder name) opened as the run
// opens them, a client package prepared as the reading phase leaves it, and an import context
// over both with a scripted user.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "books/books_builder.h"
#include "kvo/import/import_context.h"
#include "kvo/ui/scripted_ui.h"
#include "xbase/io/fault_file_system.h"

namespace kvo::test {

// The parameter's name in test names: Cdx or Nsx by the company folder.
inline std::string kindName(const ::testing::TestParamInfo<const char*>& info) {
    return std::string(info.param).find("._") != std::string::npos ? "Cdx" : "Nsx";
}

class ImportFixture : public ::testing::TestWithParam<const char*> {
  protected:
    void TearDown() override {
        ctx.reset();
        if (source)
            source->closeAll();
        data.closeAllTables();
        if (!HasFailure())
            std::filesystem::remove_all(root);
    }

    // Builds and opens everything; `company` and `package` as the test wants them.
    void open(books::CompanyOptions company = {}, books::PackageOptions package = {}) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        root = std::filesystem::temp_directory_path() / ("kvo-imp-" + name);
        std::filesystem::remove_all(root);
        company.folder = GetParam();
        const auto built = books::buildDataRoot(root / "area", {company}).front();
        package.kind = built.kind;
        package.buildIndexes = true;
        books::buildClientPackage(root / "client", package);

        companyContext.companyName = GetParam();
        companyContext.companyDir = built.folder.string() + "/";
        companyContext.indexKind = built.kind;
        companyContext.typeCode = "P";
        companyContext.settings = CompanySettings("PAKET.ZIP", 2024);
        data.setCompany(root / "area", built.folder, built.kind);
        data.openAllTables();
        source = std::make_unique<SourceTables>(root / "client", built.kind);
        const SourcePresence p = source->presence();
        for (const auto& [present, table] :
             {std::pair{p.popa, SourceTable::Popa}, std::pair{p.racn, SourceTable::Racn},
              std::pair{p.racn, SourceTable::Racp}, std::pair{p.mate, SourceTable::Mate},
              std::pair{p.vstr, SourceTable::Vstr}, std::pair{p.stro, SourceTable::Stro}}) {
            if (!present)
                continue;
            source->open(table);
            source->table(table).setOrder(std::size_t{1});
        }
        run.persfozn = "P";
        ctx = std::make_unique<ImportContext>(ImportContext{companyContext,
                                                            data,
                                                            *source,
                                                            run,
                                                            ui,
                                                            faults,
                                                            nullptr,
                                                            xbase::Date::fromYmd(2024, 3, 15),
                                                            [] { return std::string("14:30:05"); },
                                                            false,
                                                            {},
                                                            {}});
    }

    CompanySettings& settings() { return companyContext.settings; }
    xbase::DbfTable& service(BookTable table) { return data.table(table).table(); }
    xbase::DbfTable& client(SourceTable table) { return source->table(table).table(); }

    std::filesystem::path root;
    CompanyContext companyContext;
    // Every file of the books and the package goes through it: a test may make a write fail.
    xbase::FaultFileSystem faults{xbase::FileSystem::native()};
    DataModule data{faults};
    RunState run;
    ScriptedUi ui;
    std::unique_ptr<SourceTables> source;
    std::unique_ptr<ImportContext> ctx;
};

}  // namespace kvo::test
