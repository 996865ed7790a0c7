#pragma once
// The TIRENA business register: a read-only NSX table of registered companies (no OEM
// translation) in the folder named by TIRENA, with its compound index TIRENA.NSX and, when
// present, the full-text index tirena.ia. New partners are completed from it by tax number.
//
// The register's table is distributed password-protected (records enciphered, the index
// plain). The cipher carries no check value, so a wrong password reads as other bytes: every
// lookup checks that the record the index found holds the tax number sought, and answers
// "not found" with a warning in the run log when it does not.

#include <filesystem>
#include <memory>
#include <string_view>

#include "kvo/store/partner_record.h"
#include "kvo/ui/ui.h"
#include "xbase/file.h"
#include "xbase/fts/hsx_file.h"
#include "xbase/index/indexed_table.h"

namespace kvo {

class BusinessRegister {
  public:
    explicit BusinessRegister(xbase::FileSystem& fs = xbase::FileSystem::native());
    ~BusinessRegister();

    // Opens TIRENA.DBF with its index in `folder` (and tirena.ia as its full-text index, buffer
    // 20, read-only), an encrypted table with `password`. False, silently, when the folder is
    // empty, the table is missing or cannot be opened (an encrypted table without password).
    bool open(const std::filesystem::path& folder, const std::string& password = {});
    bool isOpen() const { return table_ != nullptr; }
    bool hasFullText() const { return fullText_ != nullptr; }

    // `TDM.getskis`: true when the register is open, `useRegister` (the company setting
    // `tirena`) is on and it holds the tax number; then `partner` is filled from that entry.
    // A record found through the index that does not hold the tax number (a wrong password)
    // is "not found" and one warning line in the run log; `partner` stays as it was.
    bool getskis(std::string_view taxNumber, bool useRegister, PartnerRecord& partner, Ui& ui);

  private:
    xbase::FileSystem& fs_;
    std::unique_ptr<xbase::IndexedTable> table_;
    std::unique_ptr<xbase::fts::HsxFile> fullText_;
};

}  // namespace kvo
