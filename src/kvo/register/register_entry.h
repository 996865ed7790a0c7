#pragma once
// Filling a partner record from one entry of the business register: the name (short name
// preferred, long names split over two lines), the bank account form, street, and the post
// code and place rules of the register's data.

#include <string>
#include <string_view>

#include "kvo/store/partner_record.h"

namespace kvo {

// One register record, each field read blank-padded to its width (UTF-8).
struct RegisterEntry {
    std::string davstev, matstev, sektor, dejavnost, tr, naziv, kratko, ulica, stevilka, posta,
        kraj;
};

// `polniatirena`: clears the register's fields of `partner` and fills them from `entry`;
// popadavp stays as it was.
void polniatirena(const RegisterEntry& entry, PartnerRecord& partner);

// The two name lines of a name longer than 35 characters (see polniatirena); both empty for a
// shorter name.
struct NameLines {
    std::string line1;
    std::string line2;
};
NameLines splitRegisterName(std::string_view name);

}  // namespace kvo
