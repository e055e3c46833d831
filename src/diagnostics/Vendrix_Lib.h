#pragma once
// Small shared utilities used across the program.
#include <QString>
#include <QStringList>

QString GetProductVersion();
QString GetOSProductName();
// True when `text` equals one of `list` exactly (case-sensitive).
bool InArray(const QString& text, const QStringList& list);
QString GetCommonDesktopPath();
// True when the start-with-the-system value `name` is present and not empty.
bool IsAutoRunSet(const QString& name);
// Writes the start-with-the-system value (line breaks removed); failures are ignored.
void WriteRunValue(const QString& name, const QString& value);
// Opens `url` in the browser in private mode; a message when no browser starts.
void ShowBrowser(const QString& url);

// The text without CR or LF.
QString RemoveLineBreaks(const QString& text);
// The text without trailing "/" (a base address to append a path to).
QString WithoutTrailingSlash(const QString& text);

// Creates every missing folder of `path`. Refuses (false, nothing created) a
// path that is not rooted the way the system requires.
bool ForceFolder(const QString& path);

// Deletes the files of `folder` matching `mask` whose last write is more than
// `days` days ago (every file when days is 0). Returns how many it tried.
int DeleteOldFiles(const QString& folder, int days, const QString& mask);

// A secret (the access token) as the log may show it: its length and last six
// characters only.
QString RedactSecret(const QString& secret);
// `text` (an address) with its secrets redacted: the value after every
// "token=" as RedactSecret gives it, and the SMS code of an "auth=" query
// value by its length alone (its last characters would be all of it).
QString RedactUrlSecrets(const QString& text);
// `json` text with the value of every "token" member redacted (any letter case).
QString RedactTokenMembers(const QString& json);
