// The demo service's GraphQL parser on any text, and the projection of a
// value through whatever selection it parsed.
#include "MiniGraphQl.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    demo::gql::Document document;
    QString error;
    if (!demo::gql::parse(text, &document, &error))
        return 0;
    const nlohmann::json value = nlohmann::json::parse(
        R"({"shopMe":{"isPoint":"A_0","card":{"option":"{}"},"levels":{"edges":[{"node":{"pk":"1"}}]}},
            "members":{"edges":[{"node":{"phone":"010","member":{"dbid":"1"}}}]}})");
    for (const auto& field : document.fields) {
        nlohmann::ordered_json out;
        QString projectError;
        (void)demo::gql::project(value, field.selection, field.name, &out, &projectError);
    }
    return 0;
}
