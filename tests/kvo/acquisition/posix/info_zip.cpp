// Archives written by Info-ZIP itself, the tool the invoicing program's packages come from.

#include <cstdlib>
#include <stdexcept>

#include "../zip_fixtures.h"

namespace kvo::test {

void writeZipWithInfoZip(const std::filesystem::path& zip, const std::filesystem::path& folder,
                         const std::vector<std::string>& files, const std::string& password,
                         bool store) {
    std::string command = "cd '" + folder.string() + "' && zip -q -X " +
                          (store ? std::string("-0 ") : std::string()) + "-P '" + password + "' '" +
                          zip.string() + "'";
    for (const std::string& f : files)
        command += " '" + f + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("zip failed: " + command);
}

}  // namespace kvo::test
