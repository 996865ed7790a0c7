#pragma once
// The case map a filter-type-3 full-text file folds with: the upper-case letters of the code
// page of its texts, accented letters included.

#include "xbase/codepage/codepage.h"
#include "xbase/fts/signature.h"

namespace xbase::fts {

UpperTable upperTableFor(CodePage cp);

}  // namespace xbase::fts
