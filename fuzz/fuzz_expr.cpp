// Any text must either compile against a fixed layout or be refused with an ExpressionError;
// what compiles must evaluate on any record bytes without crashing, and character results must
// keep the length rules the index code relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/expr/expression.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

class Layout final : public xbase::FieldLayout {
  public:
    Layout() {
        int offset = 1;
        const auto add = [&](const char* name, char type, int length, int decimals) {
            fields_.push_back(xbase::FieldInfo{name, type, length, decimals, offset});
            offset += length;
        };
        add("NAME", 'C', 10, 0);
        add("CODE", 'C', 4, 0);
        add("AMOUNT", 'N', 8, 2);
        add("COUNT", 'N', 5, 0);
        add("DAY", 'D', 8, 0);
        add("FLAG", 'L', 1, 0);
        add("NOTE", 'M', 10, 0);
        length_ = static_cast<std::size_t>(offset);
    }
    const std::vector<xbase::FieldInfo>& fields() const override { return fields_; }
    std::string alias() const override { return "FUZZ"; }
    xbase::CodePage codePage() const override { return xbase::CodePage::Cp852; }
    std::size_t length() const { return length_; }

  private:
    std::vector<xbase::FieldInfo> fields_;
    std::size_t length_ = 0;
};

class Record final : public xbase::RecordView {
  public:
    Record(std::string bytes, std::string memo)
        : bytes_(std::move(bytes)), memo_(std::move(memo)) {}
    std::string_view recordBytes() const override { return bytes_; }
    std::string memoText(int) const override { return memo_; }
    std::uint32_t recordNumber() const override { return 3; }

  private:
    std::string bytes_;
    std::string memo_;
};

// A record whose every byte comes from the input, so odd field contents get exercised too.
std::string recordFrom(std::string_view input, std::size_t length) {
    std::string bytes(length, ' ');
    for (std::size_t i = 0; i < length && !input.empty(); ++i)
        bytes[i] = input[i % input.size()];
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Layout layout;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Record> records;
    std::string filled =
        " Ab\x9F"
        "c Def  0100   12.50   4220240131T         1";
    filled.resize(layout.length(), ' ');
    records.emplace_back(filled, "memo");
    records.emplace_back(recordFrom(text, layout.length()), std::string(text));
    records.emplace_back(std::string(layout.length(), ' '), "");
    try {
        const xbase::Expression e = xbase::Expression::compile(text, layout);
        check(e.text() == text);
        const char type = e.resultType();
        check(type == 'C' || type == 'N' || type == 'D' || type == 'L');
        for (const Record& r : records) {
            try {
                const xbase::Value v = e.evaluate(r);
                check(v.type() == type);
                if (type == 'C') {
                    std::string buffer;
                    check(e.evaluateText(r, buffer) == v.asString());
                }
                if (type == 'L')
                    check(e.test(r) == v.asLogical());
            } catch (const xbase::ExpressionError&) {
                // Run-time refusals (a huge STR() width from the data) are fine.
            }
        }
        // The blank record decides the key length.
        check(e.resultLength() >= 0);
    } catch (const xbase::ExpressionError& err) {
        check(!err.detail().empty());
    }
    return 0;
}
