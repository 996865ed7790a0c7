/*
 * Supplies the CDX tests with fixture paths and bytes, JSON manifests parsed from those fixtures,
 * and a KeyMakerFactory that turns a single field name into keys. keysFromManifest fills a
 * TestKeys from a manifest's fields and tags. TestKeys::make then returns a FieldKeyMaker that
 * reads the field straight out of each record's bytes. A name must be registered with addField
 * before shapeOf or make mentions it, or those calls throw ExpressionError. Shapes registered with
 * addShape win over shapes derived from fields.
 */
#pragma once
// Helpers of the CDX tests: fixture files, manifests, and a key factory that understands the
// simplest key expressions (one field name; FOR "FIELD>0") without the expression engine.

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "xbase/date.h"
#include "xbase/error.h"
#include "xbase/index/key_encoding.h"
#include "xbase/index/key_maker.h"

#include "../test_bytes.h"

namespace xbase::test {

inline std::string fixturePath(const std::string& name) {
    // KVO_TEST_DATA_DIR must be defined when building; for example "T.json" resolves to
    // "<dir>/xbase/cdx/T.json".
    return std::string(KVO_TEST_DATA_DIR) + "/xbase/cdx/" + name;
}

inline std::string readBytes(const std::string& path) {
    // Binary mode keeps the bytes as stored; a file that cannot be opened throws runtime_error
    // naming the path instead of returning an empty string.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream out;
    // Streaming the rdbuf copies the whole file in one step.
    out << in.rdbuf();
    return out.str();
}

inline nlohmann::json manifest(const std::string& table) {
    // A table "T" has its manifest in "T.json" beside its fixtures; a parse failure surfaces as
    // the nlohmann exception.
    return nlohmann::json::parse(readBytes(fixturePath(table + ".json")));
}

inline std::string fromHex(const std::string& hex) {
    std::string out;
    // Two hex digits make one byte, so "0a41" gives 0x0A then 0x41; the i + 1 bound skips an odd
    // trailing digit, and a pair that is not hex makes std::stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Keys from one field of a record: C fields as stored, N fields as numbers, D fields as dates.
// A FOR text "FIELD>0" keeps records whose numeric field is positive.
struct TestField {
    // Byte offset within the whole record, counting the leading deletion flag; MemoryTable's NAME
    // starts at 1.
    int offset = 0;
    int length = 0;
    // Only 'N' and 'D' change how keyOf encodes; every other letter takes the character path.
    char type = 'C';
};

class FieldKeyMaker : public KeyMaker {
  public:
    FieldKeyMaker(TestField field, KeyShape shape, std::optional<TestField> positive)
        : field_(field), shape_(shape), positive_(positive) {}
    // Applies the FOR filter first, then encodes the key field by its type; nullopt means the
    // record has no entry in the tag.
    std::optional<std::string> keyOf(const RecordView& record) const override {
        const auto bytes = record.recordBytes();
        // strtod yields 0 for blanks or non-numbers, so such records fail the ">0" test just like
        // zero or negative amounts.
        if (positive_ && number(bytes, *positive_) <= 0) {
            return std::nullopt;
        }
        switch (field_.type) {
            case 'N':
                return encodeNumberKey(number(bytes, field_));
            case 'D':
                return encodeDateKey(Date::fromDtos(text(bytes, field_)));
            default:
                // Character keys are fitted to the shape's length, not the field's, so a shape
                // from addShape may differ from the field width.
                return fitCharacterKey(text(bytes, field_), shape_.length);
        }
    }

  private:
    // substr on the view clips at the record end; an offset beyond the end throws out_of_range.
    static std::string text(std::string_view bytes, TestField f) {
        return std::string(
            bytes.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length)));
    }
    static double number(std::string_view bytes, TestField f) {
        // strtod skips leading blanks, so a stored "    2.00" reads as 2.
        return std::strtod(text(bytes, f).c_str(), nullptr);
    }
    TestField field_;
    KeyShape shape_;
    std::optional<TestField> positive_;
};

class TestKeys : public KeyMakerFactory {
  public:
    void addField(const std::string& name, TestField field) { fields_[name] = field; }
    // A key shape for an expression the fields do not explain (read-only use of fixtures).
    void addShape(const std::string& expression, KeyShape shape) { shapes_[expression] = shape; }

    // Explicit shapes are checked first; otherwise a C field gives its own length and N or D gives
    // 8, so NAME (C,10) becomes {C,10} and AMOUNT becomes {N,8}.
    KeyShape shapeOf(std::string_view expression) const override {
        if (const auto it = shapes_.find(std::string(expression)); it != shapes_.end()) {
            return it->second;
        }
        const TestField f = field(expression);
        return KeyShape{f.type, f.type == 'C' ? f.length : 8};
    }
    // The only condition understood is "<FIELD>>0": the text before the first ">0" must be a
    // registered field; an empty condition means no filter.
    std::unique_ptr<KeyMaker> make(std::string_view key, std::string_view condition,
                                   KeyShape shape) const override {
        std::optional<TestField> positive;
        if (!condition.empty()) {
            const auto gt = condition.find(">0");
            if (gt == std::string_view::npos) {
                throw ExpressionError(std::string(condition), "not understood by the test keys");
            }
            positive = field(condition.substr(0, gt));
        }
        // The key is always looked up as a field, even when its shape came from addShape, so
        // shape-only expressions can be read but not given a maker.
        return std::make_unique<FieldKeyMaker>(field(key), shape, positive);
    }

  private:
    // Shared by keys and conditions; any unregistered name throws ExpressionError, which the tests
    // rely on to see bad expressions refused.
    TestField field(std::string_view name) const {
        const auto it = fields_.find(std::string(name));
        if (it == fields_.end()) {
            throw ExpressionError(std::string(name), "not a field of the test table");
        }
        return it->second;
    }
    std::map<std::string, TestField> fields_;
    std::map<std::string, KeyShape> shapes_;
};

// Key shapes and single-field makers for the tags of a fixture manifest.
inline std::unique_ptr<TestKeys> keysFromManifest(const nlohmann::json& m) {
    auto keys = std::make_unique<TestKeys>();
    // Each manifest field gives name, offset, len and type; only the type's first letter is kept,
    // and 'F' is mapped to 'N' so those fields get number keys.
    for (const auto& f : m["fields"]) {
        keys->addField(f["name"], TestField{f["offset"], f["len"],
                                            f["type"].get<std::string>()[0] == 'F'
                                                ? 'N'
                                                : f["type"].get<std::string>()[0]});
    }
    for (const auto& t : m["tags"]) {
        // Each tag's key_type letter and key_length are stored under its key expression, so
        // fixtures with multi-part expressions still report their stored shape.
        keys->addShape(t["key"], KeyShape{t["key_type"].get<std::string>()[0], t["key_length"]});
    }
    return keys;
}

}  // namespace xbase::test
