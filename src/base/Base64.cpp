/*
 * Decodes Base64 text in either the standard or the URL alphabet, with or without padding, and
 * reports through ok whether the whole text was valid; invalid text yields an empty array.
 */
#include "Base64.h"

namespace {

bool isAlphabetChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
        || u == '+' || u == '/';
}

} // namespace

QByteArray Base64Decode(const QString& text, bool* ok)
{
    qsizetype end = text.size();
    // At most two trailing '=' are dropped; "QQ==" stops at end 2.
    while (end > 0 && text[end - 1] == QLatin1Char('=') && text.size() - end < 2)
        --end;
    // A length of 1 mod 4 cannot encode whole bytes.
    bool good = end % 4 != 1;
    for (qsizetype i = 0; good && i < end; ++i)
        good = isAlphabetChar(text[i]);
    QByteArray bytes;
    if (good) {
        // One alphabet for the decoder: the standard characters map to the URL ones.
        QByteArray input = text.left(end).toLatin1();
        // Mapping both alphabets to one means a text mixing '+' and '-' is still accepted.
        input.replace('+', '-').replace('/', '_');
        auto decoded = QByteArray::fromBase64Encoding(
            input, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        good = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
        if (good)
            bytes = decoded.decoded;
    }
    if (ok)
        *ok = good;
    return bytes;
}
