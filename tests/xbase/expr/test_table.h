#pragma once
// A small in-memory table for expression tests: a FieldLayout built field by field and records
// whose fields are set from text, stored as a DBF record would hold them.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "xbase/numfmt.h"
#include "xbase/record_view.h"

namespace xbase::testing {

class TestLayout : public FieldLayout {
  public:
    explicit TestLayout(std::string alias = "TEST", CodePage cp = CodePage::Cp852)
        : alias_(std::move(alias)), cp_(cp) {}

    TestLayout& add(std::string name, char type, int length, int decimals = 0) {
        fields_.push_back(FieldInfo{std::move(name), type, length, decimals, recordLength_});
        recordLength_ += length;
        return *this;
    }

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::string alias() const override { return alias_; }
    CodePage codePage() const override { return cp_; }
    int recordLength() const { return recordLength_; }

    int indexOf(const std::string& name) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].name == name)
                return static_cast<int>(i);
        }
        throw std::invalid_argument("no field " + name);
    }

  private:
    std::vector<FieldInfo> fields_;
    std::string alias_;
    CodePage cp_;
    int recordLength_ = 1;
};

class TestRecord : public RecordView {
  public:
    explicit TestRecord(const TestLayout& layout, std::uint32_t recno = 1)
        : layout_(layout),
          bytes_(static_cast<std::size_t>(layout.recordLength()), ' '),
          recno_(recno) {}

    // Stores `value` as the field's bytes: C left-aligned, N formatted from the number text,
    // D as given (YYYYMMDD), L as given, M into the memo store.
    TestRecord& set(const std::string& name, const std::string& value) {
        const int i = layout_.indexOf(name);
        const FieldInfo& f = layout_.fields()[static_cast<std::size_t>(i)];
        std::string stored = value;
        if (f.type == 'M') {
            memos_[i] = value;
            stored = "         1";
        } else if (f.type == 'N') {
            stored = formatNumber(std::stod(value), f.length, f.decimals);
        }
        stored.resize(static_cast<std::size_t>(f.length), ' ');
        bytes_.replace(static_cast<std::size_t>(f.offset), stored.size(), stored);
        return *this;
    }
    TestRecord& setDeleted(bool deleted) {
        bytes_[0] = deleted ? '*' : ' ';
        return *this;
    }
    TestRecord& setRaw(std::string bytes) {
        bytes_ = std::move(bytes);
        return *this;
    }

    std::string_view recordBytes() const override { return bytes_; }
    std::string memoText(int fieldIndex) const override {
        const auto it = memos_.find(fieldIndex);
        return it == memos_.end() ? std::string() : it->second;
    }
    std::uint32_t recordNumber() const override { return recno_; }

  private:
    const TestLayout& layout_;
    std::string bytes_;
    std::map<int, std::string> memos_;
    std::uint32_t recno_;
};

}  // namespace xbase::testing
