#pragma once
// Secrets as the log may show them.
#include <QString>

// A secret (the access token) as the log may show it: its length and last six
// characters only.
QString RedactSecret(const QString& secret);
// `text` (an address) with its secrets redacted: the value after every
// "token=" as RedactSecret gives it, and the SMS code of an "auth=" query
// value by its length alone (its last characters would be all of it).
QString RedactUrlSecrets(const QString& text);
// `json` text with the value of every "token" member (any letter case, at any
// level) redacted; the reply is then written out compactly. A text without
// such a member comes back unchanged; a text that is not JSON but may hold a
// token is replaced by its length.
QString RedactTokenMembers(const QString& json);
