// The field lists and tag lists of every table, for both sides and both variants: what a typo
// in a new field or tag would break.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "books/schemas.h"

namespace kvo::books {
namespace {

void checkSchema(const TableSchema& schema) {
    SCOPED_TRACE(schema.fileName);
    const std::string prefix = schema.code == "KVOKONV" ? "KVO" : schema.code;
    std::set<std::string> names;
    for (const auto& field : schema.fields) {
        EXPECT_LE(field.name.size(), 10u) << field.name;
        EXPECT_EQ(field.name.rfind(prefix, 0), 0u) << field.name;
        EXPECT_TRUE(names.insert(field.name).second) << "twice: " << field.name;
        EXPECT_GT(field.length, 0) << field.name;
    }
    EXPECT_FALSE(schema.index.tags.empty());
    std::set<std::string> tags;
    for (const auto& tag : schema.index.tags) {
        EXPECT_LE(tag.name.size(), 10u) << tag.name;
        EXPECT_TRUE(tags.insert(tag.name).second) << "twice: " << tag.name;
    }
}

TEST(BooksSchemaTest, FieldsAndTagsAreWellFormed) {
    for (const SchemaVariant variant : {SchemaVariant{false, false}, SchemaVariant{true, true}}) {
        for (const std::string& code : serviceTableCodes()) {
            checkSchema(serviceSchema(code, variant));
        }
        for (const std::string& code : clientTableCodes()) {
            checkSchema(clientSchema(code, variant));
        }
    }
    EXPECT_THROW(serviceSchema("XXXX"), std::invalid_argument);
    EXPECT_THROW(clientSchema("KVOKONV"), std::invalid_argument);
}

}  // namespace
}  // namespace kvo::books
