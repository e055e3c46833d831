// Base64 decoding and the access token's claims on any text.
#include "base/Base64.h"
#include "base/Clock.h"
#include "service/AccessToken.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    bool ok = false;
    const QByteArray decoded = Base64Decode(text, &ok);
    if (!ok && !decoded.isEmpty())
        abort();
    if (ok) {
        // Decoding what was encoded gives it back, in both alphabets.
        for (const auto options : { QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding }) {
            bool again = false;
            if (Base64Decode(QString::fromLatin1(decoded.toBase64(options)), &again) != decoded || !again)
                abort();
        }
    }
    // The text as a token, and the text as the claims part of one.
    const QString asClaims = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
    for (const QString& token : { text, asClaims }) {
        (void)JwtGetInt(token, QStringLiteral("exp"));
        (void)JwtGetString(token, QStringLiteral("id"));
        (void)JwtIsValid(token, 100);
        (void)JwtIsValid(token, -100);
    }
    return 0;
}
