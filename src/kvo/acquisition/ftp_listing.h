#pragma once
// Reading the answer to LIST: Unix "ls -l" lines and the DOS/IIS form
// ("01-31-24  10:15AM  <DIR>  name"). Lines of neither form (totals, blanks) are skipped.

#include <string_view>
#include <vector>

#include "kvo/acquisition/ftp_session.h"

namespace kvo {

std::vector<FtpEntry> parseFtpListing(std::string_view text);

}  // namespace kvo
