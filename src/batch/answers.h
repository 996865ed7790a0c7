#pragma once
// Scripted answers for an unattended run, one per line, taken in order per kind of window:
//   selection ok [from=LLnnnn] [to=LLnnnn] [all-dates]   "V redu" (all-dates: "Briši vse datume")
//   selection cancel                                     "Preklic"
//   statements ok [from=dd.mm.yyyy] [to=dd.mm.yyyy] [all-dates] [skip=MARK]...
//                                                        bank statements: "V redu" (skip: the
//                                                        account MARK not chosen)
//   statements cancel                                    bank statements: "Preklic"
//   partner add | partner CODE                           the partner search
//   types store | types skip                             "Zapiši" / "Ne zapiši"
//   yes | no                                             the next question
// Empty lines and lines starting with '#' are skipped. Windows without an answer get the
// defaults a user would accept.

#include <filesystem>
#include <stdexcept>

#include "kvo/ui/scripted_ui.h"

namespace kvo::batch {

struct AnswersError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Queues the file's answers on `ui`. Throws AnswersError naming the file and line of an answer
// it does not understand, or when the file cannot be read.
void loadAnswers(const std::filesystem::path& file, ScriptedUi& ui);

}  // namespace kvo::batch
