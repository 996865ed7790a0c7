/*
 * Builds the leaf nodes of the expression tree: constant text, numbers and logicals, and typed
 * views onto one field's bytes in the current record. makeFieldRef picks the node class from the
 * field's type letter and rejects fields it cannot read. Field nodes keep only an offset and a
 * length, and slice ctx.bytes again on every evaluation, so one node serves every record. Numeric
 * leaves also report the display form that STR() uses when no width is passed.
 */
#include "xbase/expr/terms.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "xbase/numfmt.h"

namespace xbase::expr_detail {

namespace {

class TextLiteral final : public Node {
  public:
    explicit TextLiteral(std::string bytes) : Node('C'), bytes_(std::move(bytes)) {}
    // The view points into bytes_, so it lives as long as the node and the scratch string goes
    // unused.
    std::string_view text(const Ctx&, std::string&) const override { return bytes_; }

  private:
    std::string bytes_;
};

class NumberLiteral final : public Node {
  public:
    NumberLiteral(double value, std::optional<Number> form)
        : Node('N'), value_(value), form_(form) {}
    double number(const Ctx&) const override { return value_; }
    std::optional<Number> displayForm() const override { return form_; }

  private:
    double value_;
    std::optional<Number> form_;
};

class LogicalLiteral final : public Node {
  public:
    explicit LogicalLiteral(bool value) : Node('L'), value_(value) {}
    bool logical(const Ctx&) const override { return value_; }

  private:
    bool value_;
};

// Fields read their bytes straight from the record at an offset fixed at compile time; the
// caller guarantees the record is long enough.
class FieldNode : public Node {
  public:
    FieldNode(char type, const FieldInfo& f)
        : Node(type),
          offset_(static_cast<std::size_t>(f.offset)),
          length_(static_cast<std::size_t>(f.length)) {}

  protected:
    // No copy is made: the view is valid only while the record bytes in ctx stay unchanged.
    std::string_view bytes(const Ctx& ctx) const { return ctx.bytes.substr(offset_, length_); }

  private:
    std::size_t offset_;
    std::size_t length_;
};

class CharField final : public FieldNode {
  public:
    using FieldNode::FieldNode;
    std::string_view text(const Ctx& ctx, std::string&) const override { return bytes(ctx); }
};

class MemoField final : public FieldNode {
  public:
    MemoField(const FieldInfo& f, int index) : FieldNode('C', f), index_(index) {}
    // The memo text is copied into `scratch`, and the returned view points there, so it is valid
    // only while the caller keeps that string unchanged.
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        scratch = ctx.record->memoText(index_);
        return scratch;
    }

  private:
    int index_;
};

class NumericField final : public FieldNode {
  public:
    // The display form comes from the declaration, not the value: an N(8,2) field gives width 8
    // and decimals 2.
    NumericField(const FieldInfo& f) : FieldNode('N', f), form_{0, f.length, f.decimals} {}
    double number(const Ctx& ctx) const override { return parseNumber(bytes(ctx)); }
    std::optional<Number> displayForm() const override { return form_; }

  private:
    Number form_;
};

// Binary numbers of Visual FoxPro tables: I (int32), B (double), Y (int64 / 10000), all LE.
class BinaryNumberField final : public FieldNode {
  public:
    BinaryNumberField(const FieldInfo& f) : FieldNode('N', f), kind_(f.type) {
        form_ = kind_ == 'I' ? Number{0, 10, 0} : Number{0, 20, kind_ == 'Y' ? 4 : f.decimals};
    }
    double number(const Ctx& ctx) const override {
        const std::string_view b = bytes(ctx);
        std::uint64_t raw = 0;
        // Walking from the last byte down puts b[0] in the lowest byte, so the bytes are read as
        // little-endian: 39 30 00 00 gives raw 0x3039 = 12345.
        for (std::size_t i = b.size(); i-- > 0;)
            raw = (raw << 8) | static_cast<unsigned char>(b[i]);
        switch (kind_) {
            case 'I':
                // Narrowing to int32 restores the sign of a 4-byte value whose high bit is set, so
                // FF FF FF FF reads as -1.
                return static_cast<double>(static_cast<std::int32_t>(raw));
            case 'Y':
                // The raw int64 counts ten-thousandths: 123450 reads as 12.345.
                return static_cast<double>(static_cast<std::int64_t>(raw)) / 10000.0;
            default: {
                double d = 0;
                // Copies the 64 bits unchanged, so they are read as an IEEE 754 double rather than
                // converted from an integer.
                std::memcpy(&d, &raw, sizeof d);
                return d;
            }
        }
    }
    std::optional<Number> displayForm() const override { return form_; }

  private:
    char kind_;
    Number form_;
};

class DateField final : public FieldNode {
  public:
    using FieldNode::FieldNode;
    Date date(const Ctx& ctx) const override { return Date::fromDtos(bytes(ctx)); }
};

class LogicalField final : public FieldNode {
  public:
    using FieldNode::FieldNode;
    bool logical(const Ctx& ctx) const override {
        // Only the first byte counts; anything other than T, t, Y or y, a blank included, reads as
        // false.
        const char c = bytes(ctx)[0];
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
};

}  // namespace

NodePtr makeTextLiteral(std::string bytes) {
    return std::make_unique<TextLiteral>(std::move(bytes));
}

NodePtr makeNumberLiteral(std::string_view literal) {
    double value = 0;
    std::from_chars(literal.data(), literal.data() + literal.size(), value);
    const auto point = literal.find('.');
    // A literal with a point gets no display form from here.
    if (point != std::string_view::npos)
        return std::make_unique<NumberLiteral>(value, std::nullopt);
    // Leading zeros do not count: "007" and "000" count 1 digit, and "12345678901" counts 11 and
    // so gets width 20.
    const std::size_t digits = literal.find_first_not_of('0') == std::string_view::npos
                                   ? 1
                                   : literal.size() - literal.find_first_not_of('0');
    return std::make_unique<NumberLiteral>(value, Number{0, digits > 10 ? 20 : 10, 0});
}

NodePtr makeLogicalLiteral(bool value) {
    return std::make_unique<LogicalLiteral>(value);
}

NodePtr makeFieldRef(const FieldInfo& field, int fieldIndex) {
    const auto unsupported = [&] {
        fail("field " + field.name + " of type " + std::string(1, field.type) +
             " cannot be used in an expression");
    };
    // Offset 0 is the deletion flag, so a field placed there, or one with no bytes, cannot be read
    // as a value.
    if (field.length <= 0 || field.offset <= 0)
        unsupported();
    switch (field.type) {
        case 'C':
            return std::make_unique<CharField>('C', field);
        case 'M':
            return std::make_unique<MemoField>(field, fieldIndex);
        case 'N':
        case 'F':
            return std::make_unique<NumericField>(field);
        case 'I':
        case 'B':
        case 'Y':
            if (field.length != (field.type == 'I' ? 4 : 8))
                unsupported();
            return std::make_unique<BinaryNumberField>(field);
        case 'D':
            // A stored date is the 8-byte YYYYMMDD text that Date::fromDtos reads.
            if (field.length != 8)
                unsupported();
            return std::make_unique<DateField>('D', field);
        case 'L':
            return std::make_unique<LogicalField>('L', field);
        default:
            // Type letters without a branch here, such as T or G, are rejected.
            unsupported();
    }
    return nullptr;
}

}  // namespace xbase::expr_detail
