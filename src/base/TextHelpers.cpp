/*
 * Stand-alone text helpers with no shared state; each returns a new string or index. The phone,
 * amount and cut helpers shape text for display, and the split and list helpers read loosely
 * separated text.
 */
#include "TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

// Dashes are removed and the layout is built again at each call. Example: "0101234" (7) gives
// "010-123-4", and "01012345678" (11) gives "010-1234-5678". Other lengths under 12 come back as
// typed.
QString FormatPhone(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('-'));
    if (s.isEmpty())
        return QString();
    if (!s.startsWith(QStringLiteral("01")))
        return s;
    // Twelve or more digits: the text as typed, cut to 13 units.
    if (s.size() >= 12)
        return text.left(13);
    switch (s.size()) {
    case 4:
        return s.left(3) + QLatin1Char('-') + s.mid(3, 1);
    case 7:
        return s.left(3) + QLatin1Char('-') + s.mid(3, 3) + QLatin1Char('-') + s.mid(6, 1);
    case 10:
        return s.left(3) + QLatin1Char('-') + s.mid(3, 3) + QLatin1Char('-') + s.mid(6, 4);
    case 11:
        return s.left(3) + QLatin1Char('-') + s.mid(3, 4) + QLatin1Char('-') + s.mid(7, 4);
    default:
        return text;
    }
}

QString DigitsOnly(const QString& text)
{
    QString out;
    const QString t = text.trimmed();
    out.reserve(t.size());
    for (const QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

// Empty items are skipped. Example: "b" in "a, B ,c" gives items a, B, c and returns 1.
int IndexInCommaList(const QString& word, const QString& list)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]"));
    const QStringList items = list.split(separators, Qt::SkipEmptyParts);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(word, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Ellipsize(const QString& text, int n)
{
    // Count characters, not UTF-16 units, so Hangul and emoji count as one.
    const QList<uint> chars = text.toUcs4();
    // n <= 0 on a non-empty text gives an empty string. Example: "abcdef" with n=4 gives "abc…".
    if (n <= 0 || chars.size() <= n)
        return chars.size() <= n ? text : QString();
    QList<uint> cut = chars.mid(0, n);
    cut[n - 1] = 0x2026;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cut.constData()), cut.size());
}

QString SplitPart(const QString& separator, const QString& text, int n)
{
    if (n < 0)
        return QString();
    QString s = text;
    // The separator becomes a line break and CR/LF become LF, so both split. Example: "a,b," with
    // "," gives "a" then "b"; the empty trailing piece is dropped.
    if (!separator.isEmpty())
        s.replace(separator, QStringLiteral("\n"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList pieces = s.split(QLatin1Char('\n'));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return n < pieces.size() ? pieces[n] : QString();
}

namespace {

// Puts "," between groups of three digits of a plain decimal number text.
QString groupThousands(QString digits)
{
    // Example "-1234567": start 1 and size 8, so commas go in at 5 then 2, giving "-1,234,567".
    // The loop stops at i=-1, and i > start keeps a comma off the front.
    const int start = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int i = int(digits.size()) - 3; i > start; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace

QString FormatAmount(qint64 value) { return groupThousands(QString::number(value)); }

QString FormatAmount(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Halves round away from zero: 2.5 gives "3" and -2.5 gives "-3".
    double whole = std::round(value);
    if (whole == 0)
        whole = 0; // no "-0"
    // Formatted as text, so amounts beyond the 64-bit range do not overflow.
    return groupThousands(QString::number(whole, 'f', 0));
}

bool InArray(const QString& text, const QStringList& list) { return list.contains(text, Qt::CaseSensitive); }

QString RemoveLineBreaks(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

QString WithoutTrailingSlash(const QString& text)
{
    QString s = text;
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString CutText(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    // Example: max 5 and "abcdefg" give "abcd…". When the unit kept last is a high surrogate, it
    // is left out too, so the result is one unit shorter than max.
    qsizetype n = max - 1;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QChar(0x2026);
}
