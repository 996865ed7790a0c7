#pragma once
// What one record write changes in one tag: the key the record had and the key it gets
// (nothing: not in the tag, by its FOR condition or as a new record).

#include <optional>
#include <string>

namespace xbase {

struct KeyChange {
    std::optional<std::string> before;
    std::optional<std::string> after;
};

}  // namespace xbase
