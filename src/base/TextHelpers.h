#pragma once
// Text helpers shared by the whole program: phone numbers, amounts, cutting,
// splitting, line breaks.
#include <QString>
#include <QStringList>

// The phone number with dashes as it is shown while typing.
QString FormatPhone(const QString& text);
// Only the characters "0".."9", in order.
QString DigitsOnly(const QString& text);
// Position (from 0) of `word` among the comma/blank separated items, ignoring
// case; -1 when absent.
int IndexInCommaList(const QString& word, const QString& list);
// Cut to `n` characters with the last one "…" when longer than n.
QString Ellipsize(const QString& text, int n);
// The n-th piece (from 0) of `text` split at `separator`; empty when missing.
QString SplitPart(const QString& separator, const QString& text, int n);
// Amounts and points as "#,0": thousands grouped with ",", no decimals.
QString FormatAmount(qint64 value);
QString FormatAmount(double value);

// True when `text` equals one of `list` exactly (case-sensitive).
bool InArray(const QString& text, const QStringList& list);
// The text without CR or LF.
QString RemoveLineBreaks(const QString& text);
// The text without trailing "/" (a base address to append a path to).
QString WithoutTrailingSlash(const QString& text);
// `text` cut to at most `max` UTF-16 units, the last of them "…", never
// between the two halves of a surrogate pair; unchanged when it fits. For
// long texts bound for the log or a box: unlike Ellipsize, which counts
// characters for what a screen shows, it copies nothing but the kept part.
QString CutText(const QString& text, qsizetype max);
