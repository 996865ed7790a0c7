#pragma once
// The description of one field of a table, as the descriptor array stores it.

#include <cstdint>
#include <string>

namespace xbase {

struct FieldInfo {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // C N F D L M I B Y T G ...
    int length = 0;    // bytes in the record
    int decimals = 0;
    int offset = 0;  // position inside the record; 0 is the deletion flag
};

}  // namespace xbase
