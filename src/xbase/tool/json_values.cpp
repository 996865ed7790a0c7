/*
 * Converts between one field of the current record and a JSON value, choosing the conversion by
 * the field's type letter. Reading maps each type to a JSON string, number, boolean or null.
 * Writing checks that the JSON kind suits the field before calling the table's setter, and
 * otherwise throws an error naming the field and the rejected value. `recordToJson` reads every
 * field in order through `fieldToJson`.
 */
#include "xbase/tool/json_values.h"

#include <cmath>

#include "xbase/error.h"

namespace xbase::tool {

Json fieldToJson(const DbfTable& table, int field) {
    switch (table.fieldType(field)) {
        case 'C':
        case 'M':
            return table.getText(field);
        case 'N':
        case 'F':
            // A numeric field with 0 decimals comes out as a JSON integer. With decimals it comes
            // out as a floating-point number.
            if (table.fieldDecimals(field) == 0)
                return table.getInteger(field);
            return table.getNumber(field);
        case 'I':
            return table.getInteger(field);
        case 'B':
        case 'Y':
            return table.getNumber(field);
        case 'D':
        case 'T': {
            const Date d = table.getDate(field);
            // An empty date becomes "" rather than null, so dumps keep the same JSON type for the
            // field.
            return d.empty() ? std::string() : d.dtos();
        }
        case 'L':
            return table.getLogical(field);
        default:
            // Unknown type letters give null instead of failing, so a dump still covers every
            // field.
            return nullptr;
    }
}

void jsonToField(DbfTable& table, int field, const Json& value) {
    const char type = table.fieldType(field);
    // The lambda only builds the error; each case throws it itself.
    const auto wrong = [&](const char* wanted) {
        return Error(table.path(), "field " + table.fieldName(field) + " wants " + wanted +
                                       ", not " + value.dump());
    };
    switch (type) {
        case 'C':
        case 'M':
            if (!value.is_string())
                throw wrong("a text");
            table.setText(field, value.get<std::string>());
            return;
        case 'N':
        case 'F':
        case 'I':
            if (!value.is_number())
                throw wrong("a number");
            // The JSON kind, not the field's decimals, picks the setter: 5 goes through
            // `setInteger` even into an F field, while 5.0 goes through `setNumber`.
            if (value.is_number_integer())
                table.setInteger(field, value.get<std::int64_t>());
            else
                table.setNumber(field, value.get<double>());
            return;
        case 'D': {
            if (!value.is_string())
                throw wrong("a date text YYYYMMDD, dd.mm.yyyy or \"\"");
            const std::string text = value.get<std::string>();
            // Text containing a dot is parsed as dd.mm.yyyy; any other text goes to `fromDtos` as
            // YYYYMMDD.
            const auto parsed = text.find('.') != std::string::npos
                                    ? Date::parse(text)
                                    : std::optional<Date>(Date::fromDtos(text));
            // An empty parsed date is accepted only when the text is empty or all spaces. That
            // lets "" clear a date while rejecting other text that parses to empty.
            if (!parsed || (parsed->empty() && text.find_first_not_of(' ') != std::string::npos))
                throw wrong("a valid date");
            table.setDate(field, *parsed);
            return;
        }
        case 'L':
            if (!value.is_boolean())
                throw wrong("true or false");
            table.setLogical(field, value.get<bool>());
            return;
        default:
            throw Error(table.path(), "field " + table.fieldName(field) + " of type " +
                                          std::string(1, type) + " cannot be written");
    }
}

Json recordToJson(const DbfTable& table) {
    Json fields = Json::object();
    // Fields are numbered from 1 up to and including `fieldCount`.
    for (int i = 1; i <= table.fieldCount(); ++i)
        fields[table.fieldName(i)] = fieldToJson(table, i);
    return fields;
}

}  // namespace xbase::tool
