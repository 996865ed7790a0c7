// kvo-batch: the import wizard without windows, for unattended runs, support staff and tests.
//   kvo-batch --list-companies [--area ROOT] [--global-ini FILE]
//   kvo-batch --show-company FOLDER [--area ROOT] [--global-ini FILE]
//   kvo-batch --check-package --company FOLDER [--area ROOT] [--zip FILE] [--global-ini FILE]
//   kvo-batch --register-lookup TAXNUMBER [--global-ini FILE]
//   kvo-batch --company FOLDER [--area ROOT] [--zip FILE] [--location ID] [--answers FILE]
//             [--log-dir DIR] [--global-ini FILE] [--dry-run]
//   kvo-batch --undo RUN|last --company FOLDER [--area ROOT] [--log-dir DIR]
//   kvo-batch --all [--area ROOT] [--answers FILE] [--log-dir DIR] [--global-ini FILE]
//   kvo-batch --demo DIR
// Exit status: 0 done, 1 failed (the error on standard error), 2 refused or wrong command line.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "batch/verbs.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace {

constexpr const char* kUsage =
    "usage: kvo-batch --list-companies [--area ROOT] [--global-ini FILE]\n"
    "       kvo-batch --show-company FOLDER [--area ROOT] [--global-ini FILE]\n"
    "       kvo-batch --check-package --company FOLDER [--area ROOT] [--zip FILE]\n"
    "                 [--global-ini FILE]\n"
    "       kvo-batch --register-lookup TAXNUMBER [--global-ini FILE]\n"
    "       kvo-batch --company FOLDER [--area ROOT] [--zip FILE] [--location ID]\n"
    "                 [--answers FILE] [--log-dir DIR] [--global-ini FILE] [--dry-run]\n"
    "       kvo-batch --undo RUN|last --company FOLDER [--area ROOT] [--log-dir DIR]\n"
    "       kvo-batch --all [--area ROOT] [--answers FILE] [--log-dir DIR]\n"
    "                 [--global-ini FILE]\n"
    "       kvo-batch --demo DIR\n";

// The folder of the program's file: KVO.dbf lies beside it.
std::filesystem::path programFolder(const char* argv0) {
    auto self = xbase::process::programFile();
    if (self.empty()) {
        std::error_code ec;
        self = std::filesystem::absolute(xbase::pathFromUtf8(argv0), ec);
    }
    return self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kvo::batch;
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "kvo-batch: " << e.what() << "\n" << kUsage;
        return 2;
    }
    try {
        if (options.verb == "demo")
            return runDemo(options, programFolder(argv[0]), std::cout, std::cerr);
        if (options.verb == "all")
            return importAll(options, programFolder(argv[0]), std::cout, std::cerr);
        BatchSession session(std::cout, std::cerr);
        startSession(session, options, programFolder(argv[0]));
        if (session.env.endRequested)
            return 2;
        if (options.verb == "list-companies")
            return listCompanies(session, options, std::cout);
        if (options.verb == "show-company")
            return showCompany(session, options, std::cout);
        if (options.verb == "check-package")
            return checkPackage(session, options, std::cout);
        if (options.verb == "register-lookup")
            return registerLookup(session, options, std::cout);
        if (options.verb == "import")
            return importCompany(session, options, std::cout);
        if (options.verb == "undo")
            return undoTransfer(session, options, std::cout);
        std::cerr << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kvo-batch: " << e.what() << "\n";
        return 1;
    }
}
