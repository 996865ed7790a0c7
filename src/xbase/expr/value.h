#pragma once
// A value of the xBase expression language: character (bytes in the table's code page),
// numeric (a double with display width and decimals for STR()), date or logical.

#include <cstdint>
#include <string>
#include <variant>

#include "xbase/date.h"

namespace xbase {

// A number with the display form STR() gives it when no width is passed: `width` characters in
// all (sign, digits and point included) with `decimals` digits after the point. A field
// N(w, d) yields width w and decimals d; an integer yields width 10 (20 above ten digits).
struct Number {
    double value = 0;
    int width = 10;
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
