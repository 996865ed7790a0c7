/*
 * Prints every data area, with the one equal to the current data root marked "area*". Then prints
 * each company of the list, one per line, and returns 0.
 */
#include <ostream>

#include "batch/verbs.h"

namespace kvo::batch {

int listCompanies(BatchSession& session, const Options&, std::ostream& out) {
    for (const std::string& area : areaEntries(session.env.areaList)) {
        out << (area == session.env.dataRoot ? "area*: " : "area: ") << area << "\n";
    }
    for (const std::string& company : session.env.companyList)
        out << company << "\n";
    return 0;
}

}  // namespace kvo::batch
