#pragma once
// The partner record `tTirena`: the values of a service partner that the register lookup fills
// and the partner import writes into POPA. Texts are UTF-8.

#include <string>

namespace kvo {

struct PartnerRecord {
    std::string popadavs;  // tax number
    std::string popadavp;  // VAT identifier (left as it was by the register)
    std::string popamat1;  // registration number
    std::string popakrnz;  // short name
    std::string popanazi;  // name
    std::string popanaz1;  // name, line 1 of a long name
    std::string popanaz2;  // name, line 2
    std::string popaziro;  // bank account
    std::string popaulca;  // street
    std::string popapost;  // post code
    std::string popakraj;  // place
    std::string popaskis;  // sector
    std::string popaklas;  // activity
};

}  // namespace kvo
