#pragma once
// Just enough GraphQL for the demo service: one query operation with fields,
// aliases, arguments (integers, strings, enums) and nested selections. No
// variables, fragments or directives.
#include <QString>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace demo::gql {

struct Field {
    QString name;
    QString alias; // empty: the name
    std::map<QString, nlohmann::json> arguments; // ints, strings; enums as strings
    std::vector<Field> selection;
    QString responseKey() const { return alias.isEmpty() ? name : alias; }
};

struct Document {
    std::vector<Field> fields; // the root selection
};

// Parses `text`; on failure returns false with a message.
bool parse(const QString& text, Document* document, QString* error);

// Keeps the selected members of `value` (an object, an array of objects or a
// scalar), renamed by alias. A selected member that `value` lacks is an error
// naming `typeName`.
bool project(const nlohmann::json& value, const std::vector<Field>& selection, const QString& typeName,
    nlohmann::ordered_json* out, QString* error);

} // namespace demo::gql
