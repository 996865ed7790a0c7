#pragma once
// `check_konv`: the one-time clean-up of a company's partner codes before its first import.
// Partners whose code appears twice in POPA lose every copy after the first (with their
// full-text entries), the table kept first as POPA.DBF_KVO; conversion entries of partners
// that repeat exactly (same client code and same service code) lose their copies, the table
// kept first as KVOKONV.DBF_KVO. A "SERV" entry marks the clean-up as done. A clean-up stopped
// at any point (killed, power cut) is done again by the next run to the same end.

#include "kvo/import/import_context.h"

namespace kvo {

void check_konv(ImportContext& ctx);

// Copies a file byte for byte through the engine's file system (the destination is replaced)
// and makes the copy and its name durable.
void copyFile(xbase::FileSystem& fs, const std::filesystem::path& from,
              const std::filesystem::path& to);

}  // namespace kvo
