/*
 * Looks up one tax number in the business register and prints the partner fields it filled as JSON
 * with a two-space indent. A failed lookup prints a plain message naming the tax number and
 * returns 2.
 */
#include <nlohmann/json.hpp>
#include <ostream>

#include "batch/verbs.h"

namespace kvo::batch {

int registerLookup(BatchSession& session, const Options& options, std::ostream& out) {
    PartnerRecord partner;
    // No company is chosen here, so the company setting `tirena` counts as on.
    if (!session.businessRegister.getskis(options.verbArgument, true, partner, session.ui)) {
        session.ui.message("", "Davčne številke " + options.verbArgument + " ni v registru.",
                           MessageKind::Plain);
        return 2;
    }
    // The keys are the partner record's own field names, so a consumer reads them as the register
    // fills them. Fields the register leaves alone print with whatever value a fresh PartnerRecord
    // holds.
    const nlohmann::json result = {
        {"popadavs", partner.popadavs}, {"popamat1", partner.popamat1},
        {"popakrnz", partner.popakrnz}, {"popanazi", partner.popanazi},
        {"popanaz1", partner.popanaz1}, {"popanaz2", partner.popanaz2},
        {"popaziro", partner.popaziro}, {"popaulca", partner.popaulca},
        {"popapost", partner.popapost}, {"popakraj", partner.popakraj},
        {"popaskis", partner.popaskis}, {"popaklas", partner.popaklas},
    };
    out << result.dump(2) << "\n";
    return 0;
}

}  // namespace kvo::batch
