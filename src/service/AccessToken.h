#pragma once
// The access token (a JSON Web Token in compact form): reading its claims and
// renewing it. The signature is never checked here; only the service trusts
// or refuses a token. Nothing here raises on a malformed token.
#include <QString>

// The claim as an integer; 0 when the token or the claim cannot be read.
qint64 JwtGetInt(const QString& token, const QString& claim);
// The claim as text (a number gives its decimal text); empty when unreadable.
QString JwtGetString(const QString& token, const QString& claim);
// True when the token's "exp" lies more than `days` days ahead of now.
bool JwtIsValid(const QString& token, int days);
// GETs `url` with the old token as bearer; the new token when the reply's
// "result" is true and its "token" is a text, otherwise empty. No log line, no report, no pointer change.
QString JwtRefresh(const QString& token, const QString& url);
