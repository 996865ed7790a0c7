#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>

#include "batch/verbs.h"
#include "books/books_builder.h"
#include "books/package_archive.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/app/routines.h"
#include "kvo/settings/company_settings.h"
#include "kvo/settings/global_settings.h"
#include "kvo/settings/ini_file.h"
#include "xbase/date.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo::batch {

namespace {

namespace fs = std::filesystem;

// One company of each index kind: the folder's extension picks it.
const char* const kDemoCompanies[] = {"DEMO24.P", "DEMO24._P"};

// A fresh password and decoder key for this demo area: the package is locked with the
// password, the global settings keep it encoded, as an installation does.
struct DemoSecret {
    std::string password;
    DecoderKey key;
};

DemoSecret makeSecret() {
    std::random_device device;
    std::mt19937 random(device());
    const std::string letters = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
    DemoSecret secret;
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    for (int i = 0; i < 17; ++i)
        secret.password += letters[pick(random)];
    std::uniform_int_distribution<int> part(1, 0x7FFF);
    auto next = [&] { return static_cast<std::uint16_t>(part(random)); };
    secret.key = DecoderKey{next(), next(), next()};
    return secret;
}

// The kinds of documents a new company file leaves off and the demo carries.
const char* const kDemoKinds[] = {"pred", "doba", "trca", "orge", "knzr"};

// The company's settings file as a first transfer creates it, with the demo's further kinds
// switched on.
void writeDemoSettings(const fs::path& company, std::string_view folder) {
    IniFile file(company / std::string(kCompanySettingsFile));
    CompanySettings(derivedZipName(folder), xbase::Date::today().year()).createFile(file);
    for (const char* kind : kDemoKinds)
        file.writeBool("Setup", kind, true);
}

// An invoice the service wrote itself under the number the client's next invoice has: the
// client's invoice cannot be taken over under its own number, and the import says so in its
// error list. The demo's own transfer leaves that invoice out of its selection, so its run is
// clean; a transfer that takes every document (the desktop's, as proposed) shows the error.
constexpr const char* kTakenNumber = "240004";

books::Row serviceInvoice() {
    return {{"RACNCTRL", kTakenNumber}, {"RACNDATU", "25.01.2024"},
            {"RACNPOPA", "0002"},       {"RACNZNES", "61.00"},
            {"RACNVDOK", "IR"},         {"RACNNAZI", "Mesarija Žnidaršič"}};
}

void addClientInvoice(books::PackageOptions& package) {
    package.extraRecords["RACN"].push_back({{"RACNCTRL", kTakenNumber},
                                            {"RACNDATU", "29.01.2024"},
                                            {"RACNDATK", "29.01.2024"},
                                            {"RACNPOPA", "0001"},
                                            {"RACNZNES", "244.00"},
                                            {"RACNVDOK", "IR"},
                                            {"RACNTDD1", "9981"},
                                            {"RACNVRPR", "01"},
                                            {"RACNVRPS", "02"},
                                            {"RACNNAZI", "Trgovina Lipa d.o.o."}});
    package.extraRecords["RACP"].push_back({{"RACPCTRL", kTakenNumber},
                                            {"RACPINDX", "1"},
                                            {"RACPMATE", "0100"},
                                            {"RACPKOLI", "4.000"},
                                            {"RACPCENA", "50.0000"},
                                            {"RACPDAVK", "9981"},
                                            {"RACPVRPR", "01"},
                                            {"RACPVDOK", "IR"}});
}

}  // namespace

int runDemo(const Options& options, const fs::path& programFolder, std::ostream& out,
            std::ostream& err) {
    const fs::path dir = fs::absolute(xbase::pathFromUtf8(options.verbArgument));
    const fs::path area = dir / "area";
    if (fs::exists(area))
        throw std::runtime_error(xbase::utf8Of(area) + " exists already: give a new folder");
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "logs");

    std::vector<books::CompanyOptions> companies;
    for (const char* folder : kDemoCompanies) {
        books::CompanyOptions company;
        company.folder = folder;
        company.extraRecords["RACN"].push_back(serviceInvoice());
        companies.push_back(company);
    }
    books::buildDataRoot(area, companies);
    for (const char* folder : kDemoCompanies)
        writeDemoSettings(area / folder, folder);
    // The package's statements are of 2024; the window proposes this year's without lines in
    // the books. The invoices stop before the one whose number the service has taken.
    const fs::path answers = dir / "answers.txt";
    std::ofstream(answers) << "selection ok to=240003\nstatements ok from=01.01.2024\n";

    const DemoSecret secret = makeSecret();
    const fs::path globalIni = dir / std::string(kGlobalSettingsFile);
    {
        IniFile global(globalIni);
        global.writeString("Setup", "ArhivGeslo", encodeString(secret.password, secret.key));
        global.writeInt("Setup", "KodSeme", secret.key.seed);
        global.writeInt("Setup", "KodMnozitelj", secret.key.multiplier);
        global.writeInt("Setup", "KodPristevek", secret.key.addend);
    }
    xbase::process::setEnvironmentVariable("VESTRAN", xbase::utf8Of(area));
    redirectTempdir(dir / "tmp");

    int worst = 0;
    for (const char* folder : kDemoCompanies) {
        books::PackageOptions package;
        package.kind = books::indexKindOfFolder(folder);
        addClientInvoice(package);
        const fs::path client = dir / "client" / folder;
        books::buildClientPackage(client, package);
        const fs::path zip = dir / (std::string(folder) + ".zip");
        books::zipPackage(client, zip, secret.password);

        out << "=== " << folder << " (" << (package.kind == IndexKind::Cdx ? "CDX" : "NSX")
            << ") ===" << std::endl;
        const Options run =
            parseOptions({"--company", folder, "--area", xbase::utf8Of(area), "--zip",
                          xbase::utf8Of(zip), "--global-ini", xbase::utf8Of(globalIni), "--log-dir",
                          xbase::utf8Of(dir / "logs"), "--answers", xbase::utf8Of(answers)});
        BatchSession session(out, err);
        startSession(session, run, programFolder);
        if (session.env.endRequested)
            return 2;
        worst = std::max(worst, importCompany(session, run, out));
    }
    out << "Demo area: " << xbase::utf8Of(area) << "\nLog files: " << xbase::utf8Of(dir / "logs")
        << std::endl;
    return worst;
}

}  // namespace kvo::batch
