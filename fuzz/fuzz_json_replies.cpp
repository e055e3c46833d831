// The readers of the service's replies: the JSON reader every reply goes
// through, the GraphQL reply reader behind sign-in shop information, member
// search and notices, the member lookup reader and the redaction of reply
// lines. None may crash, hang or raise anything but its documented error.
#include "base/JsonRead.h"
#include "base/Redaction.h"
#include "service/MemberLookup.h"
#include "service/Transport.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Every kind of read the screens make, on every member of `object`.
void readAll(const nlohmann::json& object)
{
    if (!object.is_object())
        return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        (void)jsonread::textOr(object, key);
        (void)jsonread::flagOr(object, key);
        (void)jsonread::integerOr(object, key);
        try {
            (void)jsonread::number(object, key);
        } catch (const jsonread::Error&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        readAll(jsonread::parseObject(reply));
    } catch (const jsonread::Error&) {
    }
    for (const char* root : { "", "shopMe", "notice", "members" }) {
        try {
            readAll(ReadQueryReply(reply, QString::fromLatin1(root)));
        } catch (const jsonread::Error&) {
        }
    }
    try {
        (void)ReadMemberLookupReply(reply);
    } catch (const jsonread::Error&) {
    }
    // A reply holding a token member never reaches the log with its value.
    const QString logged = RedactTokenMembers(reply);
    try {
        const nlohmann::json parsed = jsonread::parse(reply);
        const nlohmann::json* token = jsonread::find(parsed, "token");
        if (token && token->is_string() && !token->get_ref<const std::string&>().empty()) {
            const nlohmann::json written = jsonread::parse(logged);
            const nlohmann::json* shown = jsonread::find(written, "token");
            // (A value already in the redacted form is its own redaction.)
            const QString value = jsonread::asText(*token);
            if (!shown || (*shown == *token && RedactSecret(value) != value))
                abort();
        }
    } catch (const jsonread::Error&) {
    }
    return 0;
}
