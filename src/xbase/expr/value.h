#pragma once
// A value of the xBase expression language: character (bytes in the table's code page),
// numeric (a double with display width and decimals for STR()), date or logical.

#include <cstdint>
#include <string>
#include <variant>

#include "xbase/date.h"

namespace xbase {

struct Number {
    double value = 0;
    int width = 10;  // display width used by STR() without a width
    int decimals = 0;
};

class Value {
  public:
    Value() : v_(false) {}
    static Value character(std::string bytes) { return Value(std::move(bytes)); }
    static Value number(double v, int width = 10, int decimals = 0) {
        return Value(Number{v, width, decimals});
    }
    static Value date(Date d) { return Value(d); }
    static Value logical(bool b) { return Value(b); }

    // 'C', 'N', 'D' or 'L'.
    char type() const;
    // REQUIRES: type() is the matching letter.
    const std::string& asString() const { return std::get<std::string>(v_); }
    const Number& asNumber() const { return std::get<Number>(v_); }
    Date asDate() const { return std::get<Date>(v_); }
    bool asLogical() const { return std::get<bool>(v_); }

  private:
    template <typename T>
    explicit Value(T v) : v_(std::move(v)) {}
    std::variant<std::string, Number, Date, bool> v_;
};

inline char Value::type() const {
    switch (v_.index()) {
        case 0:
            return 'C';
        case 1:
            return 'N';
        case 2:
            return 'D';
        default:
            return 'L';
    }
}

}  // namespace xbase
